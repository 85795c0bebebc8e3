#pragma once

#include "common/Participant.h"
#include "register/PhotoStore.h"

#include <optional>

class ParticipantRegister;

// Deleting one participant by 姓名, in two steps around the operator's confirmation: the
// participant is noted first, and the removal then acts on that record alone.
class ParticipantRemoval {
public:
    struct Target {
        int number = 0;
        Participant fields;
    };

    ParticipantRemoval(const ProgramDir& dir, ParticipantRegister& participants);

    // Opens the register and notes the first participant in file order, marked ones included,
    // whose 姓名 equals the name byte for byte. Nothing also when the register cannot be read,
    // which *ok false tells (the register's errorString() says why).
    std::optional<Target> find(const QByteArray& name, bool* ok = nullptr);
    // Removes the noted record and its photo, unless another participant names the same photo.
    // The register may have been closed meanwhile (the stage closes it when it stops a draw):
    // it is opened again, and when the noted record is no longer what was noted nothing is
    // changed. False when nothing changed, with errorString() set.
    bool removeNoted(const Target& target);
    // Why the last removal changed nothing, for the operator.
    QString errorString() const { return error_; }

private:
    bool DeleteNameMatches(const QByteArray& name, bool* ok);
    bool photoNamedByAnyone(const QByteArray& photo);
    std::optional<Participant> current() const; // nothing when the record cannot be read

    bool failWith(const QString& why);

    ParticipantRegister& participants_;
    PhotoStore store_;
    QString error_;
};
