/*
 * Ties the shared RecordDb to the participant file named by ProgramDir. A Participant's three
 * fields are stored in record field order 姓名, 备注, 照片. Nearly every call works on whatever record
 * the database cursor stands on. goTo, find, scan and countHolding move that cursor, and current,
 * field and isMarked read from it. Most methods forward to RecordDb and add only the file name,
 * the field index or a range check.
 */
#include "draw/ParticipantRegister.h"

#include "platform/RecordDb.h"

#include <QFileInfo>

namespace {
// The order here must match scan, which reads fields 0, 1 and 2 back into a Participant in this
// same order.
QList<QByteArray> recordOf(const Participant& p) { return {p.姓名, p.备注, p.照片}; }
} // namespace

ParticipantRegister::ParticipantRegister(RecordDb& db, const ProgramDir& dir)
    : db_(db), file_(dir.databaseFile())
{
}

QList<RecordField> ParticipantRegister::fields()
{
    QList<RecordField> fields;
    // Every field is made the same size, kParticipantFieldSize.
    for (const QByteArray& name : participantFieldNames())
        fields.append({name, kParticipantFieldSize});
    return fields;
}

bool ParticipantRegister::create() { return db_.RecordDbCreate(file_, fields()); }

bool ParticipantRegister::fileExists() const { return QFileInfo::exists(file_); }

// The isOpen check runs first, so RecordDbOpen is not called again on a file that is already open.
bool ParticipantRegister::openRegister() { return db_.isOpen(file_) || db_.RecordDbOpen(file_); }

bool ParticipantRegister::isOpen() const { return db_.isOpen(file_); }

void ParticipantRegister::closeRegister() { db_.RecordDbClose(file_); }

std::optional<int> ParticipantRegister::openAndCount()
{
    // A failed open is told apart by whether the file exists: with no file the result is 0, with a
    // file that exists but will not open the result is nullopt.
    if (!openRegister())
        return fileExists() ? std::nullopt : std::optional<int>(0);
    const int n = count();
    // A count of -1 means the file could not be read, and it becomes nullopt rather than 0.
    return n < 0 ? std::nullopt : std::optional<int>(n);
}

int ParticipantRegister::count() const { return db_.RecordDbCount(); }

int ParticipantRegister::cursor() const { return db_.cursor(); }

void ParticipantRegister::goTo(int number) { db_.RecordDbGoTo(number); }

Participant ParticipantRegister::current(bool* ok) const
{
    // All three fields are read even when one of them fails, and *ok is the AND of the three
    // results; a null ok skips that step.
    bool ok1 = true, ok2 = true, ok3 = true;
    Participant p{field(ParticipantField::姓名, &ok1), field(ParticipantField::备注, &ok2),
                  field(ParticipantField::照片, &ok3)};
    if (ok)
        *ok = ok1 && ok2 && ok3;
    return p;
}

QByteArray ParticipantRegister::field(ParticipantField field, bool* ok) const
{
    return db_.RecordDbReadField(int(field), ok);
}

bool ParticipantRegister::isMarked(bool* ok) const { return db_.RecordDbIsDeleted(ok); }

bool ParticipantRegister::scan(
    int first, const std::function<bool(int number, const Participant& p, bool marked)>& visit)
{
    const int n = count();
    if (n < 0)
        return false;
    // A start past the end leaves nothing to visit, so this is success and the cursor does not
    // move: with 5 participants, first = 6 returns true.
    if (first > n)
        return true;
    db_.RecordDbGoTo(first);
    bool ok = true;
    db_.RecordDbFind(
        [&visit](const RecordView& r) {
            // The predicate's result is inverted, so RecordDbFind goes on while visit returns true
            // and stops at the first false.
            return !visit(r.number, {r.fields.value(0), r.fields.value(1), r.fields.value(2)}, r.deleted);
        },
        &ok);
    return ok;
}

bool ParticipantRegister::find(ParticipantField field, const QByteArray& text, bool* ok)
{
    // The search always starts from the first record, so where the cursor stood before does not
    // matter.
    db_.RecordDbGoFirst();
    return db_.RecordDbFindEqual(int(field), text, ok);
}

int ParticipantRegister::countHolding(ParticipantField field, const QByteArray& text, int atMost)
{
    db_.RecordDbGoFirst();
    int holding = 0;
    // After each match the search moves on from the record after it. At the last record it stops,
    // because a goTo past the end is clamped back and would match the same record again. With
    // atMost = 2 and three holders, the result is 2.
    while (holding < atMost && db_.RecordDbFindEqual(int(field), text)) {
        ++holding;
        if (db_.cursor() >= db_.RecordDbCount())
            break;
        db_.RecordDbGoTo(db_.cursor() + 1);
    }
    return holding;
}

bool ParticipantRegister::writeField(int number, ParticipantField field, const QByteArray& text)
{
    // The range is checked first because goTo clamps: without the check, number 0 or count + 1
    // would overwrite the first or last participant.
    if (number < 1 || number > db_.RecordDbCount())
        return false;
    db_.RecordDbGoTo(number);
    return db_.RecordDbWriteField(int(field), text);
}

bool ParticipantRegister::add(const Participant& p) { return db_.RecordDbAdd(recordOf(p)); }

bool ParticipantRegister::addAll(const QList<Participant>& participants)
{
    QList<QList<QByteArray>> records;
    records.reserve(participants.size());
    for (const Participant& p : participants)
        records.append(recordOf(p));
    return db_.RecordDbAddAll(records);
}

bool ParticipantRegister::removeParticipant(int number) { return db_.RecordDbRemove(number); }

bool ParticipantRegister::removeEveryone() { return db_.RecordDbClear(); }

bool ParticipantRegister::unmarkAll() { return db_.RecordDbUndelete(true); }

QString ParticipantRegister::errorString() const { return db_.errorString(); }
