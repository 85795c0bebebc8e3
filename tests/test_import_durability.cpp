// A batch import killed at random moments: whatever moment the kill lands on, once the program
// has started again the register opens, every participant has the photo of its own file, the
// count shown was never ahead of the register, and no temp copy is left. Choosing the files
// again then imports what the kill cut off.
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "register/PhotoImport.h"
#include "tests/support/KilledChild.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RegisterFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 12;
constexpr int kFilesPerRun = 2000;

// What a photo file holds: its own name, so a photo shows which file it was copied from.
QByteArray pictureOf(const QString& fileName)
{
    const QByteArray name = fileName.toUtf8();
    return name.repeated(2048 / name.size() + 1);
}

} // namespace

class ImportDurabilityTest : public QObject {
    Q_OBJECT
private slots:
    void killedImportCountsOnlyWhatIsStored();
};

void ImportDurabilityTest::killedImportCountsOnlyWhatIsStored()
{
    TestDir t;
    PictureFolder source;
    const QList<StoredRow> registered{{"old", {}, "old.jpg"}};
    QVERIFY(writeRegister(t.dir, registered));
    QVERIFY(writePhotos(t.dir, registered));
    QStringList runFolders;
    for (int run = 0; run < kRuns; ++run) {
        runFolders << source.path(u"run%1"_s.arg(run));
        QVERIFY(QDir().mkpath(runFolders.last()));
        for (int i = 0; i < kFilesPerRun; ++i) {
            const QString name = u"r%1-%2.jpg"_s.arg(run).arg(i);
            QFile file(runFolders.last() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pictureOf(name)) > 0);
        }
    }

    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> runMs(10, 500);
    int cutMidBatch = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray out;
        runUntilKilled(child, QStringLiteral(IMPORT_CHILD), {t.tmp.path(), runFolders[run]}, runMs(rng), run,
                       out);
        if (QTest::currentTestFailed())
            return;
        int shown = 0;
        for (const QByteArray& line : out.left(out.lastIndexOf('\n')).split('\n').mid(1)) {
            if (line.startsWith("C "))
                shown = line.mid(2).toInt();
            else
                QVERIFY2(line == "D", line.constData());
        }
        cutMidBatch += !out.contains("D\n");

        // The program starts again.
        removeStaleTempFiles(t.tmp.path());
        const QList<StoredRow> rows = readRegister(t.dir);
        QVERIFY2(!rows.isEmpty(), qPrintable(u"run %1: the register does not open"_s.arg(run)));
        QCOMPARE(rows.first(), registered.first());
        int ofThisRun = 0;
        for (const StoredRow& r : rows.mid(1)) {
            const QString photo = QString::fromLatin1(r.照片);
            QCOMPARE(ReadWholeFile(t.dir.photosDir() + u'/' + photo), pictureOf(photo));
            ofThisRun += photo.startsWith(u"r%1-"_s.arg(run));
        }
        QVERIFY2(ofThisRun >= shown,
                 qPrintable(u"run %1: %2 shown, %3 stored"_s.arg(run).arg(shown).arg(ofThisRun)));
        for (const QString& name : photoFiles(t.dir))
            QVERIFY2(!name.startsWith(u'.'), qPrintable(u"run %1: %2 left"_s.arg(run).arg(name)));
    }
    // The kills landed in the middle of real work.
    QVERIFY2(cutMidBatch >= kRuns / 2, qPrintable(QString::number(cutMidBatch)));

    // The files chosen again: what a kill cut off is imported now, each file once, and every photo
    // left in photos/ belongs to a participant.
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    PhotoImport again(t.dir, participants);
    QVERIFY(again.openRegister());
    QStringList paths;
    for (const QString& folder : runFolders)
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            paths << folder + u'/' + name;
    const ImportResult r = again.importFiles(paths, {});
    QCOMPARE(r.failures.size(), 0);
    QCOMPARE(r.imported + r.skipped, kRuns * kFilesPerRun);
    db.RecordDbClose();
    QStringList named;
    for (const StoredRow& row : readRegister(t.dir))
        named << QString::fromLatin1(row.照片);
    QCOMPARE(named.size(), 1 + kRuns * kFilesPerRun);
    named.sort();
    QCOMPARE(photoFiles(t.dir), named);
}

QTEST_GUILESS_MAIN(ImportDurabilityTest)
#include "test_import_durability.moc"
