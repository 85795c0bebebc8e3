#include "register/PhotoImport.h"

#include "common/GbkText.h"
#include "common/Participant.h"
#include "platform/RecordDb.h"
#include "register/PhotoNaming.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool SameContent(const QString& a, const QString& b)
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

PhotoImport::PhotoImport(const ProgramDir& dir, RecordDb& db) : dir_(dir), db_(db), store_(dir) {}

QString PhotoImport::registerProblem()
{
    db_.RecordDbOpen(dir_.databaseBase());
    if (db_.isOpen())
        return {};
    return u"无法打开参选人数据库，没有导入任何照片。\n%1"_s.arg(db_.lastError());
}

bool PhotoImport::UploadPhotoMatches(const QByteArray& photo, bool* ok)
{
    db_.RecordDbGoFirst();
    return db_.RecordDbFindEqual(3, photo, ok);
}

ImportResult PhotoImport::run(const QStringList& paths, const Progress& progress)
{
    ImportResult result;
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        QString why;
        switch (importOne(path, fileName, why)) {
        case Outcome::Imported:
            ++result.imported;
            if (progress)
                progress(result.imported, int(qint64(result.imported) * 100 / paths.size()));
            break;
        case Outcome::Registered:
            ++result.skipped;
            break;
        case Outcome::Failed:
            result.failures.append({fileName, why});
            break;
        }
    }
    return result;
}

PhotoImport::Outcome PhotoImport::importOne(const QString& path, const QString& fileName, QString& why)
{
    auto fail = [&why](const QString& reason) {
        why = reason;
        return Outcome::Failed;
    };
    // A name that is no UTF-8 text reaches us with replacement characters: it would be stored
    // as another name than the file has.
    if (fileName.contains(QChar::ReplacementCharacter))
        return fail(u"文件名含有无法识别的字符。"_s);
    const QByteArray fullName = TextToGbk(fileName);
    const QByteArray photo = ImportedPhotoName(fullName);
    if (const QString refusal = store_.refusal(photo); !refusal.isEmpty())
        return fail(refusal);
    bool readable = true;
    const bool registered = UploadPhotoMatches(photo, &readable);
    if (!readable)
        return fail(u"无法读取参选人数据库：%1"_s.arg(db_.lastError()));
    if (registered) {
        // A cut name may be another file's: only the same picture counts as registered.
        if (photo != fullName && !SameContent(path, *store_.path(photo)))
            return fail(
                u"文件名超过 %1 字节，截短后的照片名“%2”已被其他参选人使用。"_s.arg(kParticipantFieldSize)
                    .arg(GbkToText(photo)));
        return Outcome::Registered;
    }
    if (!store_.copyIn(path, photo))
        return fail(store_.error());
    if (!db_.RecordDbAdd({GbkBeforeFirstDot(fullName), {}, photo})) {
        // No participant names the copy, so it must not stay behind as a stray photo.
        store_.remove(photo);
        return fail(db_.lastError());
    }
    return Outcome::Imported;
}
