/*
 * Checks how chosen picture files become participant rows in the register, with a copy of each
 * stored in photos/ under the name the row records. `Batch` builds a test directory, a folder of
 * source pictures and a register, and each `run` opens a new `PhotoImport` over them. It then
 * calls `importFiles` with a callback that records every (imported, percent) step and can inspect
 * the register at that moment. Database faults are installed once for the whole run and reset
 * after each test, so a fault set by one test cannot reach the next.
 */
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "register/PhotoImport.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RegisterFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Steps = QList<std::pair<int, int>>; // (imported, percent) after each imported file

using std::chrono::milliseconds;
// Every file stored on its own, as files that each take longer than a group's span are; and all
// files in one group, as fast ones are.
constexpr milliseconds kEachAlone{0};
// One hour is longer than any test run, so a group never closes because its time ran out, and only
// a full group or the end of the batch stores it.
constexpr milliseconds kOneGroup{3600 * 1000};

// A batch over a program directory with a register, and a folder of picture files to choose.
struct Batch {
    // `t` and `db` are declared before `participants`, so both exist when the register is built
    // from them.
    TestDir t;
    PictureFolder source;
    RecordDb db;
    ParticipantRegister participants{db, t.dir};
    Steps progress;
    milliseconds span = kEachAlone;
    // Called at each step of the progress; what the register holds by then.
    std::function<void()> atProgress;

    // Writes a register holding the given rows before any run, so tests start with known
    // participants.
    explicit Batch(const QList<StoredRow>& registered = {}) { QVERIFY(writeRegister(t.dir, registered)); }

    // A new `PhotoImport` is made on each call, so a second run sees only what the first one
    // stored; a register that will not open ends the whole run.
    ImportResult run(const QStringList& paths)
    {
        PhotoImport import(t.dir, participants);
        import.setGroupSpan(span);
        if (!import.openRegister())
            qFatal("no register");
        // The callback records each step before `atProgress` runs, so the hook can read the count
        // just reported from `progress.last()`.
        return import.importFiles(paths, [this](int n, int percent) {
            progress.append({n, percent});
            if (atProgress)
                atProgress();
        });
    }
};

// Lists the file names of the failures in the order the import reported them.
QStringList failedNames(const ImportResult& r)
{
    QStringList names;
    for (const ImportFailure& f : r.failures)
        names << f.fileName;
    return names;
}

} // namespace

class TestPhotoImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FaultInjection::installDatabaseFaults(); }
    // Runs after each test function, so a fault left set by a failed check does not carry into
    // later tests.
    void cleanup() { FaultInjection::setDatabaseFault(FaultInjection::DatabaseFault::None); }
    void fileBecomesParticipant_data();
    void fileBecomesParticipant();
    void progressCountsImportedFiles_data();
    void progressCountsImportedFiles();
    void groupIsStoredBeforeItIsCounted_data();
    void groupIsStoredBeforeItIsCounted();
    void cutNamesThatCollideAreListed_data();
    void cutNamesThatCollideAreListed();
    void sameNameTwiceInOneBatch_data();
    void sameNameTwiceInOneBatch();
    void failedCommitLeavesNoStrayPhoto_data();
    void failedCommitLeavesNoStrayPhoto();
    void unusableFilesAreListedAndBatchGoesOn();
    void photoLargerThanShownIsListed();
    void failedAddLeavesNoStrayPhoto();
    void missingOrForeignRegisterIsReportedFirst();
};

// The name is the file name without folders, up to its first dot ("a.b.jpg" gives "a"). It is the
// whole name when there is no dot and empty when the name starts with one.
void TestPhotoImport::fileBecomesParticipant_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("photo");
    QTest::newRow("plain") << u"张三.jpg"_s << gbk(u"张三") << gbk(u"张三.jpg");
    QTest::newRow("two dots") << u"a.b.jpg"_s << QByteArray("a") << QByteArray("a.b.jpg");
    QTest::newRow("no dot") << u"李四"_s << gbk(u"李四") << gbk(u"李四");
    QTest::newRow("leading dot") << u".jpg"_s << QByteArray() << QByteArray(".jpg");
    QTest::newRow("double-byte folders") << u"年会照片/市场部/王五.png"_s << gbk(u"王五") << gbk(u"王五.png");
    QTest::newRow("outside gbk") << u"𠀀明.jpg"_s << gbk(u"𠀀明") << gbk(u"𠀀明.jpg");
    // 24 bytes: the name keeps its first 20, never half a character; the photo name keeps its
    // extension.
    QTest::newRow("long") << u"欧阳娜娜欧阳娜娜欧阳娜.jpg"_s << gbk(u"欧阳娜娜欧阳娜娜欧阳")
                          << gbk(u"欧阳娜娜欧阳娜娜.jpg");
    // 26 letters: the name keeps 20 bytes, and the photo keeps 16 bytes plus ".jpg" so that its
    // name is also 20 bytes.
    QTest::newRow("long ascii") << u"abcdefghijklmnopqrstuvwxyz.jpg"_s << QByteArray("abcdefghijklmnopqrst")
                                << QByteArray("abcdefghijklmnop.jpg");
}

void TestPhotoImport::fileBecomesParticipant()
{
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, photo);
    // The existing row "x" is marked true and must stay first and unchanged while the new row is
    // added after it.
    Batch b({{"x", "r", "x.jpg", true}});
    const QString path = b.source.file(relativePath);

    const ImportResult first = b.run({path});
    QCOMPARE(first.imported, 1);
    QCOMPARE(first.failures.size(), 0);
    QCOMPARE(readRegister(b.t.dir), QList<StoredRow>({{"x", "r", "x.jpg", true}, {name, {}, photo}}));
    // The photo is stored under the stored 照片, so record and file agree.
    QCOMPARE(ReadWholeFile(b.t.dir.photosDir() + u'/' + gbkToText(photo)), relativePath.toUtf8());
    QCOMPARE(photoFiles(b.t.dir), QStringList{gbkToText(photo)});

    // Choosing it again finds it registered, long names included.
    const ImportResult second = b.run({path});
    QCOMPARE(second.imported, 0);
    QCOMPARE(second.skipped, 1);
    QCOMPARE(second.failures.size(), 0);
    QCOMPARE(readRegister(b.t.dir).size(), 2);
}

// The percent is imported files times 100 over all chosen files, rounded down: 1 of 3 gives 33 and
// 2 of 3 gives 66, so a skipped file keeps it below 100.
void TestPhotoImport::progressCountsImportedFiles_data()
{
    QTest::addColumn<QList<StoredRow>>("registered");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Steps>("progress");
    QTest::addColumn<int>("skipped");
    const QStringList abc{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s};
    QTest::newRow("all new") << QList<StoredRow>{} << abc << Steps{{1, 33}, {2, 66}, {3, 100}} << 0;
    QTest::newRow("second is a winner's")
        << QList<StoredRow>{{"b", {}, "b.jpg", true}} << abc << Steps{{1, 33}, {2, 66}} << 1;
    QTest::newRow("all registered") << QList<StoredRow>{{"a", {}, "a.jpg"},
                                                        {"b", {}, "b.jpg", true},
                                                        {"c", {}, "c.jpg"}}
                                    << abc << Steps{} << 3;
    // Letter case counts, and a trailing blank makes another name.
    QTest::newRow("other case") << QList<StoredRow>{{"a", {}, "a.jpg"}}
                                << QStringList{u"A.jpg"_s, u"a.jpg "_s} << Steps{{1, 50}, {2, 100}} << 0;
}

void TestPhotoImport::progressCountsImportedFiles()
{
    QFETCH(QList<StoredRow>, registered);
    QFETCH(QStringList, files);
    QFETCH(Steps, progress);
    QFETCH(int, skipped);
    Batch b(registered);
    QStringList paths;
    for (const QString& f : files)
        paths << b.source.file(f);

    const ImportResult r = b.run(paths);
    QCOMPARE(b.progress, progress);
    QCOMPARE(r.imported, int(progress.size()));
    QCOMPARE(r.skipped, skipped);
    QCOMPARE(r.failures.size(), 0);
    // The register grows by exactly the files imported, with one row for each.
    QCOMPARE(readRegister(b.t.dir).size(), registered.size() + progress.size());
    // Registered files are not copied over the photos already there.
    QCOMPARE(photoFiles(b.t.dir).size(), progress.size());
}

void TestPhotoImport::groupIsStoredBeforeItIsCounted_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<Steps>("progress");
    // With a one-hour span, all five files make a single step straight to 100.
    QTest::newRow("one group") << 5 << Steps{{5, 100}};
    // Each file waiting holds its copy open, so a group is stored when it is full.
    QTest::newRow("full groups") << PhotoImport::kGroupFiles * 2 + 3
                                 << Steps{{PhotoImport::kGroupFiles, 49},
                                          {PhotoImport::kGroupFiles * 2, 99},
                                          {PhotoImport::kGroupFiles * 2 + 3, 100}};
}

void TestPhotoImport::groupIsStoredBeforeItIsCounted()
{
    QFETCH(int, files);
    QFETCH(Steps, progress);
    Batch b({{"x", {}, "x.jpg"}});
    b.span = kOneGroup;
    QStringList paths;
    for (int i = 1; i <= files; ++i)
        paths << b.source.file(u"新人%1.jpg"_s.arg(i));
    // Whenever the count moves, the register and photos/ hold every participant it counts, each
    // with the photo of its file, and nothing more.
    b.atProgress = [&b] {
        const int counted = b.progress.last().first;
        const QList<StoredRow> rows = readRegister(b.t.dir);
        QCOMPARE(rows.size(), 1 + counted);
        QCOMPARE(photoFiles(b.t.dir).size(), counted);
        for (const StoredRow& r : rows.mid(1))
            QCOMPARE(ReadWholeFile(b.t.dir.photosDir() + u'/' + gbkToText(r.照片)),
                     gbkToText(r.照片).toUtf8());
    };

    const ImportResult r = b.run(paths);
    QCOMPARE(b.progress, progress);
    QCOMPARE(r.imported, files);
    QCOMPARE(r.failures.size(), 0);
    // `photos` lists the stored GBK photo names in import order, so the last one belongs to the
    // last file.
    QCOMPARE(r.photos.size(), files);
    QCOMPARE(r.photos.last(), textToGbk(u"新人%1.jpg"_s.arg(files)));
}

// Each collision test runs with every file stored alone and with all files stored in one group.
void TestPhotoImport::cutNamesThatCollideAreListed_data()
{
    QTest::addColumn<milliseconds>("span");
    QTest::newRow("each alone") << kEachAlone;
    QTest::newRow("one group") << kOneGroup;
}

void TestPhotoImport::cutNamesThatCollideAreListed()
{
    QFETCH(milliseconds, span);
    Batch b;
    b.span = span;
    // Both names cut to "abcdefghijklmnopqrst" and "abcdefghijklmnop.jpg", so the second file
    // collides with the first.
    const QString first = b.source.file(u"abcdefghijklmnopqrst-1.jpg"_s);
    const QString second = b.source.file(u"abcdefghijklmnopqrst-2.jpg"_s);

    const ImportResult r = b.run({first, second});
    QCOMPARE(r.imported, 1);
    QCOMPARE(failedNames(r), QStringList{u"abcdefghijklmnopqrst-2.jpg"_s});
    // The file stored under the shared name is the first one's copy, not overwritten by the
    // second.
    QCOMPARE(ReadWholeFile(b.t.dir.photosDir() + u"/abcdefghijklmnop.jpg"_s),
             QByteArray("abcdefghijklmnopqrst-1.jpg"));

    // The first file again is registered; the second still collides.
    const ImportResult again = b.run({first, second});
    QCOMPARE(again.imported, 0);
    QCOMPARE(again.skipped, 1);
    QCOMPARE(failedNames(again), QStringList{u"abcdefghijklmnopqrst-2.jpg"_s});
    QCOMPARE(readRegister(b.t.dir).size(), 1);
}

void TestPhotoImport::sameNameTwiceInOneBatch_data() { cutNamesThatCollideAreListed_data(); }

void TestPhotoImport::sameNameTwiceInOneBatch()
{
    QFETCH(milliseconds, span);
    Batch b;
    b.span = span;
    // Same file name in two folders: the second counts as skipped, not as a failure, and the first
    // one's copy is kept.
    const ImportResult r = b.run({b.source.file(u"一部/张三.jpg"_s), b.source.file(u"二部/张三.jpg"_s)});
    QCOMPARE(r.imported, 1);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(readRegister(b.t.dir), (QList<StoredRow>{{gbk(u"张三"), {}, gbk(u"张三.jpg")}}));
    QCOMPARE(ReadWholeFile(b.t.dir.photosDir() + u"/张三.jpg"_s), u"一部/张三.jpg"_s.toUtf8());
}

void TestPhotoImport::failedCommitLeavesNoStrayPhoto_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("committed");
    // "JournalWrite" stops the commit from being written; "SyncAfterCommit" lets it land but
    // reports it as failed.
    QTest::newRow("not written") << int(FaultInjection::DatabaseFault::JournalWrite) << false;
    QTest::newRow("written, reported failed") << int(FaultInjection::DatabaseFault::SyncAfterCommit) << true;
}

void TestPhotoImport::failedCommitLeavesNoStrayPhoto()
{
    QFETCH(int, fault);
    QFETCH(bool, committed);
    Batch b;
    // One group puts both files into a single commit, so one failed commit fails both.
    b.span = kOneGroup;
    const QStringList paths{b.source.file(u"a.jpg"_s), b.source.file(u"b.jpg"_s)};
    FaultInjection::setDatabaseFault(FaultInjection::DatabaseFault(fault));
    const ImportResult r = b.run(paths);
    // The fault is cleared before the register is read back, so the check itself is not hit by it.
    FaultInjection::setDatabaseFault(FaultInjection::DatabaseFault::None);

    // Nothing is counted; a photo stays only where a participant names it.
    QCOMPARE(r.imported, 0);
    QCOMPARE(b.progress, Steps{});
    QCOMPARE(failedNames(r), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
    // After a commit that did land, both rows and both photos remain; after one that did not,
    // neither does.
    const QStringList stored = committed ? QStringList{u"a.jpg"_s, u"b.jpg"_s} : QStringList{};
    QCOMPARE(photoFiles(b.t.dir), stored);
    QCOMPARE(readRegister(b.t.dir).size(), stored.size());
}

void TestPhotoImport::unusableFilesAreListedAndBatchGoesOn()
{
    Batch b;
    QStringList paths{b.source.file(u"好.jpg"_s)};
    paths << b.source.path(u"missing.jpg"_s);
    QVERIFY(QDir().mkpath(b.source.path(u"folder.jpg"_s)));
    paths << b.source.path(u"folder.jpg"_s);
    // A FIFO opened for reading blocks until a writer appears, so the import must list it instead
    // of waiting on it.
    QVERIFY(::mkfifo(QFile::encodeName(b.source.path(u"fifo.jpg"_s)).constData(), 0600) == 0);
    paths << b.source.path(u"fifo.jpg"_s);
    // A backslash is an ordinary character in a file name here, but would name a folder in photos/.
    paths << b.source.file(u"..\\..\\evil.jpg"_s);
    // A name that is no UTF-8 text arrives with replacement characters.
    const QByteArray rawName = QFile::encodeName(b.source.dir.path()) + "/\xB2\xE2.jpg";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    paths << QFile::decodeName(rawName);
    paths << b.source.file(u"也好.jpg"_s);

    const ImportResult r = b.run(paths);
    QCOMPARE(r.imported, 2);
    // Seven paths in all: 100/7 gives 14 and 200/7 gives 28, while the five unusable files add no
    // step.
    QCOMPARE(b.progress, (Steps{{1, 14}, {2, 28}}));
    QCOMPARE(r.failures.size(), 5);
    for (const ImportFailure& f : r.failures)
        QVERIFY2(!f.why.isEmpty(), qPrintable(f.fileName));
    QCOMPARE(readRegister(b.t.dir),
             (QList<StoredRow>{{gbk(u"好"), {}, gbk(u"好.jpg")}, {gbk(u"也好"), {}, gbk(u"也好.jpg")}}));
    QCOMPARE(photoFiles(b.t.dir), (QStringList{u"也好.jpg"_s, u"好.jpg"_s}));
    // The program directory must hold only the database and photos/, with no temporary file left
    // from any failed file.
    QCOMPARE(QDir(b.t.tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{u"database.edb"_s, u"photos"_s}));
}

void TestPhotoImport::photoLargerThanShownIsListed()
{
    Batch b;
    const QString huge = b.source.file(u"大照片.jpg"_s, QByteArray());
    // 73,000,000 bytes is above 64 MB, counted either as 64,000,000 or as 67,108,864 bytes, so
    // only its size can reject it.
    QVERIFY(::truncate(QFile::encodeName(huge).constData(), 73'000'000) == 0); // sparse: costs nothing
    const QString small = b.source.file(u"小照片.jpg"_s);

    const ImportResult r = b.run({huge, small});
    QCOMPARE(r.imported, 1);
    QCOMPARE(failedNames(r), QStringList{u"大照片.jpg"_s});
    QVERIFY2(r.failures.first().why.contains(u"64 MB"_s), qPrintable(r.failures.first().why));
    QCOMPARE(readRegister(b.t.dir), (QList<StoredRow>{{gbk(u"小照片"), {}, gbk(u"小照片.jpg")}}));
    QCOMPARE(photoFiles(b.t.dir), QStringList{u"小照片.jpg"_s});
}

void TestPhotoImport::failedAddLeavesNoStrayPhoto()
{
    Batch b;
    const QString path = b.source.file(u"a.jpg"_s);
    PhotoImport import(b.t.dir, b.participants);
    QVERIFY(import.openRegister());
    // The register was opened before the database is closed, so the failure comes when the row is
    // added, after the copy could already have been made.
    b.db.RecordDbClose(); // as the stage's stop does; nothing can be added now

    // An empty callback is passed, so no progress is reported.
    const ImportResult r = import.importFiles({path}, {});
    QCOMPARE(r.imported, 0);
    QCOMPARE(failedNames(r), QStringList{u"a.jpg"_s});
    QCOMPARE(photoFiles(b.t.dir), QStringList());
}

void TestPhotoImport::missingOrForeignRegisterIsReportedFirst()
{
    TestDir t;
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    PhotoImport import(t.dir, participants);
    // A fresh test directory has no database file, so opening fails and sets an error message.
    QVERIFY(!import.openRegister());
    QVERIFY(!import.errorString().isEmpty());
    QVERIFY(WriteWholeFile(t.dir.databaseFile(), "not a register"));
    QVERIFY(!import.openRegister());
    QVERIFY(!import.errorString().isEmpty());
    QVERIFY(writeRegister(t.dir, {}));
    QVERIFY(import.openRegister());
    // Opening a register that is already open succeeds again.
    QVERIFY(import.openRegister()); // already open
}

// Runs the tests under a `QCoreApplication`, without a GUI application object.
QTEST_GUILESS_MAIN(TestPhotoImport)
#include "test_photoimport.moc"
