#include "register/ParticipantRemoval.h"

#include "platform/RecordDb.h"

using namespace Qt::StringLiterals;

namespace {

bool SameFields(const Participant& a, const Participant& b)
{
    return a.姓名 == b.姓名 && a.备注 == b.备注 && a.照片 == b.照片;
}

} // namespace

ParticipantRemoval::ParticipantRemoval(const ProgramDir& dir, RecordDb& db) : dir_(dir), db_(db), store_(dir)
{
}

bool ParticipantRemoval::DeleteNameMatches(const QByteArray& name, bool* ok)
{
    db_.RecordDbGoFirst();
    return db_.RecordDbFindEqual(1, name, ok);
}

// A register that cannot be read counts as naming the photo: it is kept rather than lost.
bool ParticipantRemoval::photoNamedByAnyone(const QByteArray& photo)
{
    db_.RecordDbGoFirst();
    bool ok = true;
    return db_.RecordDbFindEqual(3, photo, &ok) || !ok;
}

std::optional<Participant> ParticipantRemoval::current() const
{
    bool ok1 = true, ok2 = true, ok3 = true;
    Participant p{db_.RecordDbReadField(1, &ok1), db_.RecordDbReadField(2, &ok2),
                  db_.RecordDbReadField(3, &ok3)};
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    return p;
}

std::optional<ParticipantRemoval::Target> ParticipantRemoval::find(const QByteArray& name, bool* readFailed)
{
    db_.RecordDbOpen(dir_.databaseBase());
    bool ok = true;
    std::optional<Target> target;
    if (db_.isOpen() && DeleteNameMatches(name, &ok)) {
        if (const std::optional<Participant> fields = current())
            target = Target{db_.cursor(), *fields};
        else
            ok = false;
    }
    if (readFailed)
        *readFailed = !ok;
    return target;
}

QString ParticipantRemoval::remove(const Target& target)
{
    const QString who = GbkToText(target.fields.姓名);
    db_.RecordDbOpen(dir_.databaseBase());
    if (!db_.isOpen())
        return u"无法打开参选人数据库，“%1”没有删除。\n%2"_s.arg(who, db_.lastError());
    // Marks may change meanwhile (a draw goes on); the fields of the noted record may not.
    if (target.number > db_.RecordDbCount())
        return u"参选人名单已经改变，“%1”没有删除。"_s.arg(who);
    db_.RecordDbGoTo(target.number);
    const std::optional<Participant> now = current();
    if (!now)
        return u"无法读取参选人数据库，“%1”没有删除。\n%2"_s.arg(who, db_.lastError());
    if (!SameFields(*now, target.fields))
        return u"参选人名单已经改变，“%1”没有删除。"_s.arg(who);
    if (!db_.RecordDbRemove(target.number))
        return u"“%1”没有删除。\n%2"_s.arg(who, db_.lastError());
    if (!target.fields.照片.isEmpty() && !photoNamedByAnyone(target.fields.照片))
        store_.remove(target.fields.照片);
    return {};
}
