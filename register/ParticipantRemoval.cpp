/*
 * Deletes one participant in two calls: find() searches the 姓名 field and notes the record's number
 * with its fields, and removeNoted() later reopens the register, checks that the record at that
 * number still holds the same fields, removes it, and deletes its photo from the PhotoStore unless
 * another record names it. Every refusal goes through failWith(), which stores the message and
 * returns false.
 */
#include "register/ParticipantRemoval.h"

#include "draw/ParticipantRegister.h"

using namespace Qt::StringLiterals;

namespace {

bool sameFields(const Participant& a, const Participant& b)
{
    // Marks are left out, so a record marked meanwhile still counts as the same one.
    return a.姓名 == b.姓名 && a.备注 == b.备注 && a.照片 == b.照片;
}

} // namespace

ParticipantRemoval::ParticipantRemoval(const ProgramDir& dir, ParticipantRegister& participants)
    : participants_(participants), store_(dir)
{
}

bool ParticipantRemoval::DeleteNameMatches(const QByteArray& name, bool* ok)
{
    return participants_.find(ParticipantField::姓名, name, ok);
}

// A register that cannot be read counts as naming the photo: it is kept rather than lost.
bool ParticipantRemoval::photoNamedByAnyone(const QByteArray& photo)
{
    bool ok = true;
    return participants_.find(ParticipantField::照片, photo, &ok) || !ok;
}

std::optional<Participant> ParticipantRemoval::current() const
{
    bool ok = true;
    Participant p = participants_.current(&ok);
    if (!ok)
        return std::nullopt;
    return p;
}

std::optional<ParticipantRemoval::Target> ParticipantRemoval::find(const QByteArray& name, bool* ok)
{
    bool read = true;
    std::optional<Target> target;
    // The cursor the search leaves is noted as the record's number; a match whose fields cannot be
    // read reports *ok false.
    if (participants_.openRegister() && DeleteNameMatches(name, &read)) {
        if (const std::optional<Participant> fields = current())
            target = Target{participants_.cursor(), *fields};
        else
            read = false;
    }
    if (ok)
        *ok = read;
    return target;
}

bool ParticipantRemoval::failWith(const QString& why)
{
    error_ = why;
    return false;
}

bool ParticipantRemoval::removeNoted(const Target& target)
{
    error_.clear();
    const QString who = gbkToText(target.fields.姓名);
    if (!participants_.openRegister())
        return failWith(u"无法打开参选人数据库，“%1”没有删除。\n%2"_s.arg(who, participants_.errorString()));
    // Marks may change meanwhile (a draw goes on); the fields of the noted record may not.
    if (target.number > participants_.count())
        return failWith(u"参选人名单已经改变，“%1”没有删除。"_s.arg(who));
    participants_.goTo(target.number);
    const std::optional<Participant> now = current();
    if (!now)
        return failWith(u"无法读取参选人数据库，“%1”没有删除。\n%2"_s.arg(who, participants_.errorString()));
    if (!sameFields(*now, target.fields))
        return failWith(u"参选人名单已经改变，“%1”没有删除。"_s.arg(who));
    if (!participants_.removeParticipant(target.number))
        return failWith(u"“%1”没有删除。\n%2"_s.arg(who, participants_.errorString()));
    // The check runs after the removal, so the removed record no longer counts as naming the
    // photo; an empty photo name is never looked up.
    if (!target.fields.照片.isEmpty() && !photoNamedByAnyone(target.fields.照片))
        store_.removePhoto(target.fields.照片);
    return true;
}
