/*
 * Checks the whole-file read and write helpers and the ini key helpers against real files in a
 * temporary folder. A read gives empty bytes for a missing file, a folder, a FIFO or a file past
 * its size limit, and where a reason is asked for it names the refused file. A write replaces the
 * whole content and keeps the file's mode, writes through a symbolic link, refuses read-only and
 * non-regular targets, and on failure leaves the old file and no temp file behind. A child process
 * killed part way through its writes must leave one of two complete versions of each file. Stale
 * temp files are removed, but locked ones and names of another form are left.
 */
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything in the folder besides the given names, hidden files included: a temp file left
// behind shows up here.
QStringList leftovers(const QString& dir, const QStringList& expected)
{
    // Hidden entries are listed because the temp files start with a dot, as the names in
    // staleTempFilesRemoved show.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

// Gives the size and the first 12 bytes in hex, so a failed check on a file of several hundred KB
// prints a short message.
QString describe(const QByteArray& bytes)
{
    return QStringLiteral("%1 bytes starting %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(bytes.left(12).toHex()));
}

} // namespace

class TestFileIo : public QObject {
    Q_OBJECT

private slots:
    void readMissingOrFolderGivesEmpty();
    void writeReplacesWholeFile_data();
    void writeReplacesWholeFile();
    void newFileGetsDefaultPermissions();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void killedWriterLeavesWholeFiles();
    void readRefusesOddFiles_data();
    void readRefusesOddFiles();
    void writeKeepsModeAndRefusesReadOnly();
    void writeFollowsSymbolicLink();
    void writeRefusesNonRegularTarget();
    void staleTempFilesRemoved();
};

void TestFileIo::readMissingOrFolderGivesEmpty()
{
    TestDir d;
    QCOMPARE(ReadWholeFile(d.dir.boardFile()), QByteArray());
    QCOMPARE(ReadWholeFile(d.tmp.path()), QByteArray());
    QCOMPARE(ReadWholeFile(QString()), QByteArray());
}

// The rows shrink the file, grow it to 1 MiB, empty it and write a zero byte, so a write must
// neither keep a tail of the longer old content nor stop at a zero byte.
void TestFileIo::writeReplacesWholeFile_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    const QByteArray board = gbk(u" 幸运星榜单\r\n\r\n一等奖\r\n\r\n1、张三");
    QTest::newRow("shorter") << board << gbk(u" 幸运星榜单");
    QTest::newRow("longer") << QByteArray("x") << QByteArray(1 << 20, 'z');
    QTest::newRow("emptied") << board << QByteArray();
    QTest::newRow("zero-bytes") << QByteArray("a") << QByteArray("b\0c", 3);
}

void TestFileIo::writeReplacesWholeFile()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    TestDir d;
    const QString board = d.dir.boardFile();
    QVERIFY(WriteWholeFile(board, first));
    QCOMPARE(ReadWholeFile(board), first);
    QVERIFY(WriteWholeFile(board, second));
    QVERIFY(QFile::exists(board));
    QCOMPARE(ReadWholeFile(board), second);
    // Only the board is left in the folder: the write's temp file is gone.
    QCOMPARE(leftovers(d.tmp.path(), {QStringLiteral("中奖名单.txt")}), QStringList());
}

void TestFileIo::newFileGetsDefaultPermissions()
{
    TestDir d;
    // With umask 022 a new file gets 0666 & ~022 = 0644; the old mask is put back before any
    // check, so a failing check cannot leave it changed.
    const mode_t mask = ::umask(022);
    const QString path = d.dir.settingsFile();
    const bool ok = WriteWholeFile(path, "x");
    struct stat st {};
    const int rc = ::stat(QFile::encodeName(path).constData(), &st);
    ::umask(mask);
    QVERIFY(ok);
    QCOMPARE(rc, 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
}

void TestFileIo::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("target-is-folder") << QStringLiteral("folder");
    QTest::newRow("no-such-folder") << QStringLiteral("missing");
    QTest::newRow("folder-not-writable") << QStringLiteral("readonly");
    QTest::newRow("write-fails-midway") << QStringLiteral("fsize");
}

void TestFileIo::failedWriteKeepsOldFile()
{
    QFETCH(QString, how);
    TestDir d;
    const QByteArray old = gbk(u" 幸运星榜单\r\n\r\n一等奖");
    // 256 KB is well past the 64 KB size limit of the "fsize" row, so that write stops part way.
    const QByteArray replacement(256 * 1024, 'n');
    QString target = d.dir.boardFile();
    QVERIFY(WriteWholeFile(target, old));

    bool ok = true;
    if (how == u"folder") {
        target = d.dir.photosDir();
        QVERIFY(QDir().mkdir(target));
        ok = WriteWholeFile(target, replacement);
        QVERIFY(QFileInfo(target).isDir());
    } else if (how == u"missing") {
        ok = WriteWholeFile(d.tmp.filePath(QStringLiteral("nowhere/中奖名单.txt")), replacement);
    } else if (how == u"readonly") {
        // Permission bits do not stop root, so this row would not fail.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        // With r-x only, no new file can be made in the folder; the permissions are given back
        // before any check, so the folder can still be cleaned up.
        QVERIFY(QFile::setPermissions(d.tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ok = WriteWholeFile(target, replacement);
        QVERIFY(QFile::setPermissions(d.tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
    } else if (how == u"fsize") {
        // A file size limit stops the temp file part way, for root too.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        // With SIGXFSZ ignored, going past the limit makes the write call fail instead of killing
        // the test process; both the limit and the handler are put back straight after.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        ok = WriteWholeFile(target, replacement);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    // In every row the write reports failure, the board keeps its old bytes and no temp file is
    // left; "photos" is allowed only because the folder row creates it.
    QVERIFY(!ok);
    QCOMPARE(ReadWholeFile(d.dir.boardFile()), old);
    QCOMPARE(leftovers(d.tmp.path(), {QStringLiteral("中奖名单.txt"), QStringLiteral("photos")}),
             QStringList());
}

void TestFileIo::killedWriterLeavesWholeFiles()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    const QString board = d.dir.boardFile();

    // The two complete versions of each file, made by the same calls the child makes.
    const QByteArray a(200 * 1024, 'A'), b(300 * 1024, 'B');
    // The expected ini bytes come from the same IniWriteKey calls in a separate folder, so they
    // include the ini file's own formatting.
    QByteArray iniA, iniB;
    {
        TestDir ref;
        const QString refIni = ref.dir.settingsFile();
        QVERIFY(IniWriteKey(refIni, gbk(u"项目0"), gbk(u"名额"), "5"));
        QVERIFY(IniWriteKey(refIni, gbk(u"项目0"), gbk(u"奖品"), a));
        iniA = ReadWholeFile(refIni);
        QVERIFY(IniWriteKey(refIni, gbk(u"项目0"), gbk(u"奖品"), b));
        iniB = ReadWholeFile(refIni);
        // Both versions are much larger than a line of text, so a torn write would show up as a
        // size or content mismatch.
        QVERIFY(iniA.size() > a.size() && iniB.size() > b.size());
    }

    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMs(0, 40);
    for (int round = 0; round < 30; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper program named by WRITER_CHILD writes both files in a loop inside the given
        // folder.
        child.start(QStringLiteral(WRITER_CHILD), {d.tmp.path()});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // "ready" once both files have been written whole at least once by this child.
        QVERIFY2(child.waitForReadyRead(20000), qPrintable(child.errorString()));
        QTest::qSleep(delayMs(rng));
        child.kill();
        QVERIFY(child.waitForFinished(20000));
        // CrashExit proves the kill landed while the child was still running, not after it had
        // finished.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QByteArray iniNow = ReadWholeFile(ini);
        // A file must match one complete version exactly; a mix of the two or a truncated file
        // fails here.
        QVERIFY2(iniNow == iniA || iniNow == iniB,
                 qPrintable(QStringLiteral("round %1, setting.ini: %2").arg(round).arg(describe(iniNow))));
        const QByteArray boardNow = ReadWholeFile(board);
        QVERIFY2(boardNow == a || boardNow == b,
                 qPrintable(QStringLiteral("round %1, board: %2").arg(round).arg(describe(boardNow))));
    }
    // The kills left temp files behind; the start-up clean-up takes every one.
    removeStaleTempFiles(d.tmp.path());
    QCOMPARE(leftovers(d.tmp.path(), {QStringLiteral("setting.ini"), QStringLiteral("中奖名单.txt")}),
             QStringList());
}

// The FIFO must not block, a file of exactly the limit is read, one byte more is refused, and 2 GB
// is refused without being read.
void TestFileIo::readRefusesOddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << qint64(0) << false;
    QTest::newRow("folder") << QStringLiteral("folder") << qint64(0) << false;
    QTest::newRow("at the limit") << QStringLiteral("file") << kSettingsFileLimit << true;
    QTest::newRow("past the limit") << QStringLiteral("file") << kSettingsFileLimit + 1 << false;
    QTest::newRow("2 GB") << QStringLiteral("file") << (qint64(2) << 30) << false;
}

void TestFileIo::readRefusesOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    QFETCH(bool, read);
    TestDir d;
    const QString path = d.dir.settingsFile();
    const QByteArray native = QFile::encodeName(path);
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(WriteWholeFile(path, {}) && QFile::resize(path, size)); // sparse: no disk space taken

    QElapsedTimer timer;
    timer.start();
    // Set beforehand so the check below shows that a successful read clears the reason.
    QString why = QStringLiteral("stale");
    const QByteArray bytes = ReadWholeFile(path, kSettingsFileLimit, &why);
    // A read that blocked on the FIFO or read a huge file would take longer than 2 s.
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(bytes.size(), read ? size : 0);
    QCOMPARE(why.isEmpty(), read);
    QVERIFY(why.isEmpty() || why.contains(QStringLiteral("setting.ini")));
    // The ini reader sees such a file as empty.
    QCOMPARE(IniReadKey(path, "a", "b"), QByteArray());

    why = QStringLiteral("stale");
    QVERIFY(ReadWholeFile(d.dir.boardFile(), kBoardFileLimit, &why).isEmpty());
    QVERIFY(why.isEmpty()); // a missing file is no error
}

void TestFileIo::writeKeepsModeAndRefusesReadOnly()
{
    TestDir d;
    const QString path = d.dir.settingsFile();
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(WriteWholeFile(path, "old"));
    QCOMPARE(::chmod(native.constData(), 0600), 0);
    QVERIFY(WriteWholeFile(path, "new"));
    struct stat st {};
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    // 0444 must refuse the write even though the folder is still writable, and the mode must stay
    // 0444 afterwards.
    QCOMPARE(::chmod(native.constData(), 0444), 0);
    QString why;
    QVERIFY(!WriteWholeFile(path, "newer", &why));
    QVERIFY2(why.contains(QStringLiteral("setting.ini")), qPrintable(why));
    QCOMPARE(ReadWholeFile(path), QByteArray("new"));
    QVERIFY(!IniWriteKey(path, "a", "b", "c"));
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0444));
    QCOMPARE(leftovers(d.tmp.path(), {QStringLiteral("setting.ini")}), QStringList());
}

void TestFileIo::writeFollowsSymbolicLink()
{
    TestDir d;
    QVERIFY(QDir(d.tmp.path()).mkdir(QStringLiteral("real")));
    const QString real = d.tmp.filePath(QStringLiteral("real/settings"));
    QVERIFY(WriteWholeFile(real, "old"));
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = d.dir.settingsFile();
    // The link's target is relative, so it resolves against the link's own folder.
    QCOMPARE(::symlink("real/settings", QFile::encodeName(link).constData()), 0);

    QVERIFY(IniWriteKey(link, "s", "k", "v"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(IniReadKey(real, "s", "k"), QByteArray("v"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // The temp file is made and removed in the real file's folder, which must hold only the file
    // itself afterwards.
    QCOMPARE(leftovers(d.tmp.filePath(QStringLiteral("real")), {QStringLiteral("settings")}), QStringList());
}

void TestFileIo::writeRefusesNonRegularTarget()
{
    TestDir d;
    const QString path = d.dir.boardFile();
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    QString why;
    QVERIFY(!WriteWholeFile(path, "x", &why));
    QVERIFY(!why.isEmpty());
    struct stat st {};
    // lstat checks the entry itself: the FIFO is still there and was not replaced by a regular
    // file.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

void TestFileIo::staleTempFilesRemoved()
{
    TestDir d;
    // The stale list includes a file inside "photos", so the removal must reach into subfolders.
    QVERIFY(QDir(d.tmp.path()).mkdir(QStringLiteral("photos")));
    const auto make = [&](const QString& relative) {
        QFile f(d.tmp.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    const QStringList stale{QStringLiteral(".setting.ini.jubilor-1a2b3c"),
                            QStringLiteral(".中奖名单.txt.jubilor-z"),
                            QStringLiteral("photos/.张三.jpg.jubilor-0")};
    // These names must survive: they differ in form from the stale ones, or, in the last case, are
    // held locked.
    const QStringList kept{QStringLiteral("setting.ini"),
                           QStringLiteral(".hidden.bar"),
                           QStringLiteral(".setting.ini.jubilor-ABC"),
                           QStringLiteral(".jubilor-12"),
                           QStringLiteral("database.edb-journal"),
                           QStringLiteral("photos/张三.jpg"),
                           QStringLiteral(".中奖名单.txt.jubilor-busy")};
    for (const QString& name : stale + kept)
        make(name);
    // A write still running holds its temp file locked.
    const int busy =
        ::open(QFile::encodeName(d.tmp.filePath(QStringLiteral(".中奖名单.txt.jubilor-busy"))).constData(),
               O_RDONLY | O_CLOEXEC);
    QVERIFY(busy >= 0);
    // An exclusive flock stands for a write still in progress; its temp file must be skipped, and
    // the descriptor is closed only after the removal.
    QCOMPARE(::flock(busy, LOCK_EX), 0);

    // The return value is the number removed: the three stale files.
    QCOMPARE(removeStaleTempFiles(d.tmp.path()), stale.size());
    ::close(busy);
    for (const QString& name : stale)
        QVERIFY2(!QFile::exists(d.tmp.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(d.tmp.filePath(name)), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_fileio.moc"
