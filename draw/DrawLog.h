#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class RecordDb;

// A winner shown on the stage, kept in the database file until the stage has saved the board and
// the drawn counts; item 0 stands for a restart of the draws, and -k for the end of a round of
// item k.
struct DrawLogEntry {
    qint32 item = 0;       // 1..5, 0 for a restart, -5..-1 for a round end
    qint32 drawn = 0;      // the item's drawn count with this winner
    QByteArray boardLines; // what the winner added to the board, heading line included
    bool operator==(const DrawLogEntry&) const = default;
};

// The draw log: what a start after a crash needs to save what the stage had shown. It is kept in
// the participants' file, the current database, beside the marks it must agree with.
class DrawLog {
public:
    explicit DrawLog(RecordDb& db) : db_(db) {}

    // Marks the participant under the cursor as a winner and appends the entry to the log, in one
    // transaction. Refuses a participant who is already marked.
    bool markWinner(const DrawLogEntry& entry);
    // Appends an entry that marks nobody.
    bool appendEntry(const DrawLogEntry& entry);
    // Clears every mark and leaves a restart as the only entry of the log, in one transaction.
    bool restart();
    // The log in the order written; empty in a file that never had one. False on a read error.
    bool readEntries(QList<DrawLogEntry>& entries) const;
    // Empties the log once the board and the counts it holds are saved.
    bool forgetEntries();
    // Why the last failed call failed, for the operator.
    QString errorString() const;

private:
    RecordDb& db_;
    // A winner refused as marked already, which the record layer's words would not say so plainly.
    mutable QString refusal_;
};
