/*
 * Imports photo files as new participants in groups: gather() checks each name, counts a photo
 * already registered as skipped, and otherwise queues the file in waiting_ and group_.
 * storeGroup() then stores the group's photos through group_ and adds one participant per stored
 * photo with a single addAll(), taking back photos whose participants could not be added.
 */
#include "register/PhotoImport.h"

#include "common/GbkText.h"
#include "common/Participant.h"
#include "draw/ParticipantRegister.h"
#include "register/PhotoNaming.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Files that cannot be opened or differ in size count as different; otherwise only equal 64 KiB
// blocks to the end count as equal.
bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(65536) != fb.read(65536))
            return false;
    }
    return true;
}

} // namespace

PhotoImport::PhotoImport(const ProgramDir& dir, ParticipantRegister& participants)
    : participants_(participants), store_(dir), group_(store_)
{
}

bool PhotoImport::openRegister()
{
    error_.clear();
    if (participants_.openRegister())
        return true;
    error_ = u"无法打开参选人数据库，没有导入任何照片。\n%1"_s.arg(participants_.errorString());
    return false;
}

bool PhotoImport::UploadPhotoMatches(const QByteArray& photo, bool* ok)
{
    return participants_.find(ParticipantField::照片, photo, ok);
}

ImportResult PhotoImport::importFiles(const QStringList& paths, const Progress& progress)
{
    ImportResult result;
    QElapsedTimer gathering;
    gathering.start();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString fileName = QFileInfo(paths[i]).fileName();
        QString why;
        switch (gather(paths[i], fileName, &why)) {
        case Outcome::Waiting:
            break;
        case Outcome::Registered:
            ++result.skipped;
            break;
        case Outcome::Failed:
            result.failures.append({fileName, why});
            break;
        }
        const bool last = i + 1 == paths.size();
        // Gathering goes on while nothing waits, or while this is not the last path and the group
        // is under kGroupFiles files and younger than groupSpan_.
        if (waiting_.isEmpty() || (!last && waiting_.size() < kGroupFiles &&
                                   std::chrono::milliseconds(gathering.elapsed()) < groupSpan_))
            continue;
        const int before = result.imported;
        storeGroup(result);
        if (progress && result.imported > before)
            progress(result.imported, int(qint64(result.imported) * 100 / paths.size()));
        gathering.start();
    }
    return result;
}

PhotoImport::Outcome PhotoImport::gather(const QString& path, const QString& fileName, QString* why)
{
    auto fail = [why](const QString& reason) {
        *why = reason;
        return Outcome::Failed;
    };
    // A name that is no UTF-8 text reaches us with replacement characters: it would be stored
    // as another name than the file has.
    if (fileName.contains(QChar::ReplacementCharacter))
        return fail(u"文件名含有无法识别的字符。"_s);
    const QByteArray fullName = textToGbk(fileName);
    const QByteArray photo = importedPhotoName(fullName);
    if (!store_.acceptsName(photo))
        return fail(store_.errorString());
    // Registered already: by a participant, or by a file of this group still waiting.
    bool readable = true;
    const auto waiting = std::find_if(waiting_.cbegin(), waiting_.cend(),
                                      [&photo](const Waiting& w) { return w.photo == photo; });
    // The waiting list is checked first; the register is searched only when no waiting file has
    // the name.
    const bool registered = waiting != waiting_.cend() || UploadPhotoMatches(photo, &readable);
    if (!readable)
        return fail(u"无法读取参选人数据库：%1"_s.arg(participants_.errorString()));
    if (registered) {
        // A cut name may be another file's: only the same picture counts as registered.
        const QString holder = waiting != waiting_.cend() ? waiting->path : *store_.pathOf(photo);
        // A name that was not cut counts as registered whatever the content; a cut one only when
        // its bytes match the file holding it.
        if (photo != fullName && !sameContent(path, holder))
            return fail(
                u"文件名超过 %1 字节，截短后的照片名“%2”已被其他参选人使用。"_s.arg(kParticipantFieldSize)
                    .arg(gbkToText(photo)));
        return Outcome::Registered;
    }
    if (!group_.add(path, photo))
        return fail(store_.errorString());
    // gbkBeforeFirstDot of the full name is kept for the participant that storeGroup() builds from
    // this entry.
    waiting_.append({fileName, path, photo, gbkBeforeFirstDot(fullName)});
    return Outcome::Waiting;
}

void PhotoImport::storeGroup(ImportResult& result)
{
    // Failures come back keyed by GBK photo name, so each waiting entry finds its own by its
    // photo.
    QHash<QByteArray, QString> unstored;
    for (const PhotoGroup::Failure& f : group_.store())
        unstored.insert(f.gbkName, f.why);
    QList<Waiting> stored;
    QList<Participant> participants;
    // The exchange empties waiting_, so the next group starts fresh even when this one fails.
    for (const Waiting& w : std::exchange(waiting_, {})) {
        if (const auto why = unstored.constFind(w.photo); why != unstored.cend()) {
            result.failures.append({w.fileName, *why});
            continue;
        }
        stored.append(w);
        participants.append({w.name, {}, w.photo});
    }
    if (participants_.addAll(participants)) {
        result.imported += int(stored.size());
        for (const Waiting& w : stored)
            result.photos.append(w.photo);
        return;
    }
    const QString why = participants_.errorString();
    // Every file of the failed group is reported with the register's error; a photo is removed
    // only when a successful search finds no participant naming it.
    for (const Waiting& w : stored) {
        // A photo no participant names must not stay behind as a stray one. A commit reported
        // failed may still have been made: its participants keep their photos.
        bool readable = true;
        if (!UploadPhotoMatches(w.photo, &readable) && readable)
            store_.removePhoto(w.photo);
        result.failures.append({w.fileName, why});
    }
}
