/*
 * Exercises PhotoStore, which keeps photo files under the photos folder of a program folder, and
 * PhotoGroup, which stages copies until they are stored. Each case builds a fresh TestDir and a
 * PictureFolder of source files, calls the store with GBK byte names, and then checks the disk
 * directly with folderEntries and ReadWholeFile rather than trusting the store's answers. Refused
 * names, a linked photos folder, unusable sources and renames onto taken names must all fail with
 * a non-empty errorString and leave the files they touch as they were. Names that GBK cannot hold
 * must still reach the same file on disk from their stored bytes.
 */
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "register/PhotoStore.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lists every entry, hidden and system ones included, sorted by name, so that a leftover temp file
// or dot file shows up in a comparison.
QStringList folderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                               QDir::Name);
}

} // namespace

using namespace Qt::StringLiterals;

class TestPhotoStore : public QObject {
    Q_OBJECT

private slots:
    void namesOutsideTheFolderAreRefused_data();
    void namesOutsideTheFolderAreRefused();
    void linkedPhotosFolderIsRefused();
    void copyCreatesFolderAndReplacesAtomically();
    void groupCopiesTakeTheirNamesOnlyWhenStored();
    void nonRegularOrHugeSourceIsRefused_data();
    void nonRegularOrHugeSourceIsRefused();
    void renameNeverReplaces();
    void removeToleratesMissing();
    void namesOutsideGbkKeepTheirPhoto_data();
    void namesOutsideGbkKeepTheirPhoto();
};

void TestPhotoStore::namesOutsideTheFolderAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("slash") << QByteArray("../outside.jpg") << true;
    QTest::newRow("inner slash") << QByteArray("a/b.jpg") << true;
    QTest::newRow("backslash") << QByteArray("..\\outside.jpg") << true;
    QTest::newRow("dot dot") << QByteArray("..") << true;
    QTest::newRow("dot") << QByteArray(".") << true;
    QTest::newRow("empty") << QByteArray() << true;
    // The explicit length of 14 keeps the bytes after the NUL, so a check that stopped reading at
    // the NUL would miss the slash behind it.
    QTest::newRow("nul then slash") << QByteArray("a.jpg\0/../../x", 14) << true;
    QTest::newRow("no text") << QByteArray("\xFF\xFE.jpg") << true;
    // 0x5C is a legal GBK trail byte: the character is a name like any other.
    QTest::newRow("gbk trail 0x5c") << QByteArray("\x81\x5C.jpg") << false;
    QTest::newRow("plain") << gbk(u"张三.jpg") << false;
    // A leading dot is allowed; only . and .. as whole names are refused.
    QTest::newRow("leading dot") << QByteArray(".hidden.jpg") << false;
}

void TestPhotoStore::namesOutsideTheFolderAreRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, refused);
    TestDir d;
    PictureFolder src;
    const QString source = src.file(u"p.jpg"_s, "JPEG");
    PhotoStore store(d.dir);
    // A file of the same name in the program folder: a name that escapes photos/ would reach it.
    QVERIFY(WriteWholeFile(d.tmp.filePath(u"outside.jpg"_s), "keep"));

    // Every entry point is tried with the same name, so each one must apply the same refusal.
    // errorString is empty after an accepted name and filled after a refused one.
    QCOMPARE(store.acceptsName(name), !refused);
    QCOMPARE(store.errorString().isEmpty(), !refused);
    QCOMPARE(!store.pathOf(name).has_value(), refused);
    QCOMPARE(store.copyIn(source, name), !refused);
    QCOMPARE(store.hasPhoto(name), !refused);
    QCOMPARE(store.removePhoto(name), !refused);
    if (refused)
        QVERIFY(!store.errorString().isEmpty());
    QCOMPARE(ReadWholeFile(d.tmp.filePath(u"outside.jpg"_s)), QByteArray("keep"));
    // An accepted name was copied and then removed again, so photos/ is empty in both cases.
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList());
    // A refused name never gets as far as creating the folder.
    const QStringList top =
        refused ? QStringList{u"outside.jpg"_s} : QStringList{u"outside.jpg"_s, u"photos"_s};
    QCOMPARE(folderEntries(d.tmp.path()), top);
}

void TestPhotoStore::linkedPhotosFolderIsRefused()
{
    TestDir d;
    QTemporaryDir elsewhere;
    PictureFolder src;
    const QString source = src.file(u"p.jpg"_s, "JPEG");
    QVERIFY(WriteWholeFile(elsewhere.filePath(u"a.jpg"_s), "theirs"));
    // photos/ is made a symbolic link to a folder outside the program folder; the store must
    // refuse to work through it at all.
    QVERIFY(QFile::link(elsewhere.path(), d.dir.photosDir()));
    PhotoStore store(d.dir);

    QVERIFY(!store.acceptsName("a.jpg"));
    QVERIFY(!store.errorString().isEmpty());
    QVERIFY(!store.pathOf("a.jpg"));
    QVERIFY(!store.hasPhoto("a.jpg"));
    QVERIFY(!store.copyIn(source, "b.jpg"));
    QVERIFY(!store.errorString().isEmpty());
    QVERIFY(!store.removePhoto("a.jpg"));
    QVERIFY(!store.renameFile("a.jpg", "c.jpg"));
    // The folder behind the link keeps exactly its one file, with its content unchanged.
    QCOMPARE(folderEntries(elsewhere.path()), QStringList({u"a.jpg"_s}));
    QCOMPARE(ReadWholeFile(elsewhere.filePath(u"a.jpg"_s)), QByteArray("theirs"));
}

void TestPhotoStore::copyCreatesFolderAndReplacesAtomically()
{
    TestDir d;
    PictureFolder src;
    PhotoStore store(d.dir);
    QVERIFY(!QFileInfo::exists(d.dir.photosDir()));

    // photos/ does not exist yet; the first copy creates it.
    QVERIFY(store.copyIn(src.file(u"first.jpg"_s, "one"), gbk(u"李四.jpg")));
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/李四.jpg"_s), QByteArray("one"));
    // A second copy to the same name replaces the content. The listing below shows that no temp
    // file is left behind.
    QVERIFY(store.copyIn(src.file(u"second.jpg"_s, "two"), gbk(u"李四.jpg")));
    QCOMPARE(ReadWholeFile(*store.pathOf(gbk(u"李四.jpg"))), QByteArray("two"));
    // An empty file is still a file.
    QVERIFY(store.copyIn(src.file(u"empty.jpg"_s, QByteArray()), "empty.jpg"));
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({u"empty.jpg"_s, u"李四.jpg"_s}));
}

// Until the group is stored its copies wait under temp names, locked against the start-up clean-up;
// a group dropped unstored takes its copies with it and leaves the photos as they were.
void TestPhotoStore::groupCopiesTakeTheirNamesOnlyWhenStored()
{
    TestDir d;
    PictureFolder src;
    PhotoStore store(d.dir);
    QVERIFY(store.copyIn(src.file(u"old.jpg"_s, "old"), "a.jpg"));
    {
        PhotoGroup dropped(store);
        QVERIFY(dropped.add(src.file(u"new.jpg"_s, "new"), "a.jpg"));
        QVERIFY(dropped.add(src.file(u"b.jpg"_s), "b.jpg"));
    }
    // Leaving the scope drops the unstored group: its two copies are gone, and a.jpg keeps its old
    // content.
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({u"a.jpg"_s}));
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/a.jpg"_s), QByteArray("old"));

    PhotoGroup group(store);
    QVERIFY(group.add(src.file(u"new.jpg"_s, "new"), "a.jpg"));
    QVERIFY(group.add(src.file(u"b.jpg"_s), "b.jpg"));
    const QStringList waiting = folderEntries(d.dir.photosDir());
    QCOMPARE(waiting.size(), 3);
    // The two staged copies are hidden entries named after their targets plus the temp suffix
    // matched here, and they sit beside the untouched a.jpg.
    QCOMPARE(waiting.filter(QRegularExpression(u"^\\.[ab]\\.jpg\\.jubilor-"_s)).size(), 2);
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/a.jpg"_s), QByteArray("old"));
    // While the group holds its copies, the start-up clean-up removes none of them.
    QCOMPARE(removeStaleTempFiles(d.tmp.path()), 0);

    // After store() the result checked here is empty. The temp entries are gone, replaced by a.jpg
    // and b.jpg with the new content.
    QCOMPARE(group.store().size(), 0);
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({u"a.jpg"_s, u"b.jpg"_s}));
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/a.jpg"_s), QByteArray("new"));
    // Without a content argument, PictureFolder::file gives a file whose bytes are its own name,
    // as this comparison expects.
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/b.jpg"_s), QByteArray("b.jpg"));
}

void TestPhotoStore::nonRegularOrHugeSourceIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("huge") << u"huge"_s;
}

void TestPhotoStore::nonRegularOrHugeSourceIsRefused()
{
    QFETCH(QString, kind);
    TestDir d;
    PictureFolder src;
    const QString source = src.path(u"x.jpg"_s);
    // Four bad sources: a FIFO with no writer, a folder, a path never created, and a sparse file
    // that truncate makes one byte over kPhotoFileLimit without writing its data.
    if (kind == u"fifo")
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0); // no writer: a read would hang
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(source));
    else if (kind == u"huge")
        QVERIFY(::truncate(QFile::encodeName(src.file(u"x.jpg"_s, QByteArray())).constData(),
                           kPhotoFileLimit + 1) == 0);
    PhotoStore store(d.dir);
    // An existing x.jpg in photos/ must survive every refused copy, with no temp file left beside
    // it.
    QVERIFY(QDir().mkpath(d.dir.photosDir()));
    QVERIFY(WriteWholeFile(d.dir.photosDir() + u"/x.jpg"_s, "old"));

    QVERIFY(!store.copyIn(source, "x.jpg"));
    QVERIFY(!store.errorString().isEmpty());
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/x.jpg"_s), QByteArray("old"));
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({u"x.jpg"_s}));
}

void TestPhotoStore::renameNeverReplaces()
{
    TestDir d;
    QVERIFY(QDir().mkpath(d.dir.photosDir()));
    QVERIFY(WriteWholeFile(d.dir.photosDir() + u"/a.jpg"_s, "a"));
    QVERIFY(WriteWholeFile(d.dir.photosDir() + u"/b.jpg"_s, "b"));
    PhotoStore store(d.dir);

    // Renaming onto a name that is taken is refused instead of replacing b.jpg.
    QVERIFY(!store.renameFile("a.jpg", "b.jpg"));
    QVERIFY(!store.errorString().isEmpty());
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/a.jpg"_s), QByteArray("a"));
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/b.jpg"_s), QByteArray("b"));

    // A missing source and a target outside photos/ are both refused before anything moves.
    QVERIFY(!store.renameFile("missing.jpg", "c.jpg"));
    QVERIFY(!store.renameFile("a.jpg", "../c.jpg"));
    QVERIFY(store.renameFile("a.jpg", gbk(u"王五.jpg")));
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({u"b.jpg"_s, u"王五.jpg"_s}));
    QCOMPARE(ReadWholeFile(d.dir.photosDir() + u"/王五.jpg"_s), QByteArray("a"));
}

void TestPhotoStore::removeToleratesMissing()
{
    TestDir d;
    PhotoStore store(d.dir);
    QVERIFY(store.removePhoto("none.jpg")); // no photos/ at all
    QVERIFY(QDir().mkpath(d.dir.photosDir()));
    // Removing a name that is not there counts as success, with or without the folder.
    QVERIFY(store.removePhoto("none.jpg"));
    QVERIFY(WriteWholeFile(d.dir.photosDir() + u"/a.jpg"_s, "a"));
    QVERIFY(store.hasPhoto("a.jpg"));
    QVERIFY(store.removePhoto("a.jpg"));
    QVERIFY(!store.hasPhoto("a.jpg"));
}

void TestPhotoStore::namesOutsideGbkKeepTheirPhoto_data()
{
    QTest::addColumn<QString>("name");
    // These characters are outside GBK. The stored bytes come from textToGbk, yet the file on disk
    // must carry the real name.
    QTest::newRow("cjk extension b") << u"𠀀𪚥.jpg"_s;
    QTest::newRow("extension a") << u"㐀明.png"_s;
    QTest::newRow("emoji") << u"小明😀.jpg"_s;
}

void TestPhotoStore::namesOutsideGbkKeepTheirPhoto()
{
    QFETCH(QString, name);
    TestDir d;
    PictureFolder src;
    PhotoStore store(d.dir);
    const QByteArray stored = textToGbk(name);
    QVERIFY(store.acceptsName(stored));
    QVERIFY(store.copyIn(src.file(name, "pic"), stored));
    // On disk under the very name the operator sees, and found again from the stored bytes.
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList({name}));
    QCOMPARE(*store.pathOf(stored), d.dir.photosDir() + u'/' + name);
    QVERIFY(store.hasPhoto(stored));
    // Renaming away and back shows that the stored bytes resolve to the on-disk name in both
    // directions.
    QVERIFY(store.renameFile(stored, "plain.jpg"));
    QVERIFY(store.renameFile("plain.jpg", stored));
    QVERIFY(store.removePhoto(stored));
    QCOMPARE(folderEntries(d.dir.photosDir()), QStringList());
}

QTEST_GUILESS_MAIN(TestPhotoStore)
#include "test_photostore.moc"
