#include "register/ParticipantRemoval.h"

#include "platform/RecordDb.h"

using namespace Qt::StringLiterals;

namespace {

bool SameFields(const Participant& a, const Participant& b) {
    return a.姓名 == b.姓名 && a.备注 == b.备注 && a.照片 == b.照片;
}

} // namespace

ParticipantRemoval::ParticipantRemoval(const ProgramDir& dir, RecordDb& db)
    : dir_(dir), db_(db), store_(dir) {}

bool ParticipantRemoval::DeleteNameMatches(const QByteArray& name) {
    db_.RecordDbGoFirst();
    return db_.RecordDbFindEqual(1, name);
}

bool ParticipantRemoval::photoNamedByAnyone(const QByteArray& photo) {
    db_.RecordDbGoFirst();
    return db_.RecordDbFindEqual(3, photo);
}

Participant ParticipantRemoval::current() const {
    return {db_.RecordDbReadField(1), db_.RecordDbReadField(2), db_.RecordDbReadField(3)};
}

std::optional<ParticipantRemoval::Target> ParticipantRemoval::find(const QByteArray& name) {
    db_.RecordDbOpen(dir_.databaseBase());
    if (!DeleteNameMatches(name))
        return std::nullopt;
    return Target{db_.cursor(), current()};
}

QString ParticipantRemoval::remove(const Target& target) {
    const QString who = GbkToText(target.fields.姓名);
    db_.RecordDbOpen(dir_.databaseBase());
    if (!db_.isOpen())
        return u"无法打开参选人数据库，“%1”没有删除。\n%2"_s.arg(who, db_.lastError());
    // Marks may change meanwhile (a draw goes on); the fields of the noted record may not.
    if (target.number > db_.RecordDbCount())
        return u"参选人名单已经改变，“%1”没有删除。"_s.arg(who);
    db_.RecordDbGoTo(target.number);
    if (!SameFields(current(), target.fields))
        return u"参选人名单已经改变，“%1”没有删除。"_s.arg(who);
    if (!db_.RecordDbRemove(target.number))
        return u"“%1”没有删除。\n%2"_s.arg(who, db_.lastError());
    if (!target.fields.照片.isEmpty() && !photoNamedByAnyone(target.fields.照片))
        store_.remove(target.fields.照片);
    return {};
}
