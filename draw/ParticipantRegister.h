#pragma once

#include "common/Participant.h"
#include "common/ProgramDir.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class RecordDb;
struct RecordField;

// The participants: the records of "database.edb" in the program's one record database, where
// the stage and the register find the same file open, with the same cursor, whoever opened it.
// The cursor stands on one participant; a participant's mark means that they have won. Failed
// calls leave errorString() saying why, for the operator.
class ParticipantRegister {
public:
    ParticipantRegister(RecordDb& db, const ProgramDir& dir);

    // The field list the file is made with.
    static QList<RecordField> fields();
    // Writes a new, empty register over any old one; not opened.
    bool create();
    // Whether the file is there: a register that cannot be opened is not a missing one.
    bool fileExists() const;
    // Makes the file the current database. When it already is, nothing changes, the cursor
    // included, and that is no failure.
    bool openRegister();
    bool isOpen() const;
    // Closes the file when it is the current database.
    void closeRegister();
    // Opens the file and counts its participants, marked ones included: 0 when there is no file,
    // nothing when it is there but cannot be opened or read.
    std::optional<int> openAndCount();

    int count() const; // marked ones included; 0 when not open; -1 when the file cannot be read
    int cursor() const;
    void goTo(int number); // clamped to the participants there are
    // The participant under the cursor; empty fields with none there. *ok false when unreadable.
    Participant current(bool* ok = nullptr) const;
    QByteArray field(ParticipantField field, bool* ok = nullptr) const;
    // Whether the participant under the cursor has won; true when that cannot be read (*ok false),
    // so an unreadable participant is never taken for one still to win.
    bool isMarked(bool* ok = nullptr) const;
    // Visits the participants from number `first` on, in file order, marked ones included, for as
    // long as visit returns true; the cursor moves. False when the file cannot be read.
    bool scan(int first, const std::function<bool(int number, const Participant& p, bool marked)>& visit);
    // The first participant whose field holds exactly this text, marked ones included; the
    // cursor then stands on them. *ok false when the file cannot be read.
    bool find(ParticipantField field, const QByteArray& text, bool* ok = nullptr);
    // How many participants hold exactly this text in the field, counting no further than atMost.
    int countHolding(ParticipantField field, const QByteArray& text, int atMost);

    // Writes the text, cut to the field's size, into participant `number`; false when there is none.
    bool writeField(int number, ParticipantField field, const QByteArray& text);
    // Appends a participant and puts the cursor on them.
    bool add(const Participant& p);
    // Appends the participants in one commit: all of them or, on failure, none.
    bool addAll(const QList<Participant>& participants);
    // Removes one participant; the others keep their order, numbered again from 1.
    bool removeParticipant(int number);
    bool removeEveryone();
    // Clears every participant's mark.
    bool unmarkAll();

    QString errorString() const;

private:
    RecordDb& db_;
    QString file_;
};
