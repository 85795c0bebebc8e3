// The cache of photos decoded at the frame's size: made on demand and for a whole folder,
// refreshed when a photo changes, never shown when stale or torn.
#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "platform/PhotoLoader.h"
#include "platform/Picture.h"
#include "tests/support/TestDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The frame every entry is decoded to fit; a 2000x1500 photo scales by min(184/2000, 220/1500) =
// 0.092 to 184x138, and a 300x500 one by 0.44 to 132x220.
const QSize kFrame(184, 220);

// Encodes a solid-colour picture of the given size in the given format into memory; the ARGB32
// source keeps alpha for PNG, while JPG cannot store it.
QByteArray encodedPicture(QSize size, QColor color, const char* format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// `t` is declared before `cache`, so the language initialises the test directory first and the
// cache's constructor can read `t.dir`; the photos folder is created before any `put`.
struct Photos {
    TestDir t;
    PhotoCache cache{t.dir.photoCacheDir(), kFrame};
    Photos() { QDir().mkpath(t.dir.photosDir()); }
    // Writes the photo under the photos folder and returns its full path, which the cache uses as
    // its key; a failed write ends the whole run through `qFatal`.
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = t.dir.photosDir() + u'/' + name;
        if (!WriteWholeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};
} // namespace

class PhotoCacheTest : public QObject {
    Q_OBJECT
private slots:
    void madeOnDemandAtFrameSize();
    void changedPhotoIsMadeAgain();
    void damagedEntryIsNotShown_data();
    void damagedEntryIsNotShown();
    void folderIsPrepared();
    void missingPhotoShowsNothing();
    void loadMakesTheEntryFromItsOwnDecode();
    void loaderShowsTheNewestFinished_data();
    void loaderShowsTheNewestFinished();
};

// The first `bytesFor` returns the photo's own bytes while the entry is made in the background;
// `waitForDone` must come before the second call, or it may still return the photo.
void PhotoCacheTest::madeOnDemandAtFrameSize()
{
    Photos p;
    const QByteArray own = encodedPicture(QSize(2000, 1500), Qt::blue, "JPG");
    const QString path = p.put(u"阿松.jpg"_s, own);
    QCOMPARE(p.cache.bytesFor(path), own); // first time: the photo itself, the entry follows
    p.cache.waitForDone();
    const QByteArray entry = p.cache.bytesFor(path);
    QVERIFY(entry != own);
    // A 184x138 decode must be well under a quarter of the 2000x1500 JPG's size, which tells the
    // entry apart from a copy.
    QVERIFY(entry.size() < own.size() / 4);
    const QImage shown = decodePicture(entry);
    QCOMPARE(shown.size(), QSize(184, 138)); // inside the frame, proportions kept
    // (90, 60) lies inside the 184x138 picture, so its colour is read from decoded content and not
    // from padding.
    QVERIFY(qBlue(shown.pixel(90, 60)) > 200);
    QVERIFY(QFileInfo::exists(p.cache.entryPath(path)));
    QVERIFY(p.cache.entryPath(path).startsWith(p.t.dir.photoCacheDir() + u'/'));
}

void PhotoCacheTest::changedPhotoIsMadeAgain()
{
    Photos p;
    const QString path = p.put(u"朵朵.png"_s, encodedPicture(QSize(800, 800), Qt::red, "PNG"));
    p.cache.bytesFor(path);
    p.cache.waitForDone();
    QVERIFY(!p.cache.freshEntry(path).isEmpty());

    // Replaced by the register with a picture of the same size in bytes or not: its time differs.
    const QByteArray replaced = encodedPicture(QSize(800, 800), Qt::green, "PNG");
    p.put(u"朵朵.png"_s, replaced);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Setting the time five seconds ahead makes it differ from the time the entry was made under,
    // even when the rewrite lands within the same clock tick.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    // A stale entry is not fresh, so `bytesFor` falls back to the new photo and queues a new
    // entry.
    QVERIFY(p.cache.freshEntry(path).isEmpty());
    QCOMPARE(p.cache.bytesFor(path), replaced);
    p.cache.waitForDone();
    const QImage shown = decodePicture(p.cache.bytesFor(path));
    QVERIFY(qGreen(shown.pixel(10, 10)) > 200);
}

void PhotoCacheTest::damagedEntryIsNotShown_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("torn") << u"torn"_s;
    QTest::newRow("garbage") << u"garbage"_s;
    QTest::newRow("flipped byte") << u"flip"_s;
    QTest::newRow("other frame") << u"frame"_s;
}

void PhotoCacheTest::damagedEntryIsNotShown()
{
    QFETCH(QString, damage);
    Photos p;
    const QByteArray own = encodedPicture(QSize(600, 400), Qt::yellow, "JPG");
    const QString path = p.put(u"笑笑.jpg"_s, own);
    p.cache.bytesFor(path);
    p.cache.waitForDone();
    const QString entryPath = p.cache.entryPath(path);
    QByteArray entry = ReadWholeFile(entryPath);
    QVERIFY(!entry.isEmpty());
    // "torn" drops the last third, "garbage" overwrites every byte, and "flip" XORs one byte 20
    // from the end with 0x55, which keeps the size the same.
    if (damage == u"torn")
        entry.chop(entry.size() / 3);
    else if (damage == u"garbage")
        entry.fill('x');
    else if (damage == u"flip")
        entry[entry.size() - 20] = char(entry[entry.size() - 20] ^ 0x55);
    // The entry stays whole, but a second cache over the same directory at 368x440 must not accept
    // an entry made for 184x220 and gives the photo itself.
    if (damage == u"frame") {
        PhotoCache larger(p.t.dir.photoCacheDir(), kFrame * 2);
        QVERIFY(larger.freshEntry(path).isEmpty());
        QCOMPARE(larger.bytesFor(path), own);
        return;
    }
    // After the damaged entry is written back it must not count as fresh, and `bytesFor` must fall
    // back to the photo and make the entry again.
    QVERIFY(WriteWholeFile(entryPath, entry));
    QVERIFY(p.cache.freshEntry(path).isEmpty());
    QCOMPARE(p.cache.bytesFor(path), own);
    p.cache.waitForDone();
    QVERIFY(!p.cache.freshEntry(path).isEmpty()); // made again
}

void PhotoCacheTest::folderIsPrepared()
{
    Photos p;
    // A fully transparent PNG checks that the entry keeps alpha and does not fill it with an
    // opaque background.
    QImage clear(400, 400, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QByteArray clearPng;
    QBuffer buffer(&clearPng);
    buffer.open(QIODevice::WriteOnly);
    clear.save(&buffer, "PNG");
    const QStringList paths{p.put(u"a.jpg"_s, encodedPicture(QSize(300, 500), Qt::gray, "JPG")),
                            p.put(u"b.png"_s, clearPng),
                            p.put(u"c.bmp"_s, encodedPicture(QSize(50, 50), Qt::cyan, "BMP"))};
    // A text file in the folder must be passed over, without an entry and without failing the
    // folder.
    p.put(u"notes.txt"_s, "not a picture");
    p.cache.prepareFolder(p.t.dir.photosDir());
    p.cache.waitForDone();
    for (const QString& path : paths)
        QVERIFY2(!p.cache.freshEntry(path).isEmpty(), qPrintable(path));
    QVERIFY(p.cache.freshEntry(p.t.dir.photosDir() + u"/notes.txt"_s).isEmpty());
    QCOMPARE(decodePicture(p.cache.freshEntry(paths[0])).size(), QSize(132, 220));
    QCOMPARE(decodePicture(p.cache.freshEntry(paths[1])).pixelColor(5, 5).alpha(), 0); // stays clear
    QCOMPARE(decodePicture(p.cache.freshEntry(paths[2])).size(), QSize(50, 50));       // never enlarged
    QVERIFY(QDir(p.t.dir.photoCacheDir()).entryList({u"*.part"_s}, QDir::Files).isEmpty());
    // Nothing beside the entries: no temp file of a write left behind.
    QCOMPARE(QDir(p.t.dir.photoCacheDir()).entryList(QDir::Files | QDir::Hidden).size(), paths.size());
}

void PhotoCacheTest::missingPhotoShowsNothing()
{
    Photos p;
    const QString path = p.t.dir.photosDir() + u"/nobody.jpg"_s;
    // A missing photo gives empty bytes, and no entry is written for it even after the background
    // work ends.
    QVERIFY(p.cache.bytesFor(path).isEmpty());
    p.cache.waitForDone();
    QVERIFY(!QFileInfo::exists(p.cache.entryPath(path)));
}

void PhotoCacheTest::loadMakesTheEntryFromItsOwnDecode()
{
    Photos p;
    const QString path = p.put(u"青禾.jpg"_s, encodedPicture(QSize(1600, 1200), Qt::blue, "JPG"));
    // `load` decodes at the size it is given: 1600x1200 into 92x110 scales by 0.0575 to 92x69.
    const PhotoCache::ShownPhoto cold = p.cache.load(path, QSize(92, 110));
    QCOMPARE(cold.image.size(), QSize(92, 69));
    QVERIFY(qBlue(cold.image.pixel(40, 30)) > 200);
    // The fresh entry equals the bytes `load` returned, so the entry came from this same decode.
    QCOMPARE(cold.bytes, p.cache.freshEntry(path)); // made on this thread, no second decode
    const PhotoCache::ShownPhoto warm = p.cache.load(path, QSize(92, 110));
    QCOMPARE(warm.bytes, cold.bytes);
    QCOMPARE(warm.image.size(), QSize(92, 69));
    // A missing photo gives empty bytes through `load` as well.
    QVERIFY(p.cache.load(p.t.dir.photosDir() + u"/nobody.jpg"_s, kFrame).bytes.isEmpty());
}

void PhotoCacheTest::loaderShowsTheNewestFinished_data()
{
    QTest::addColumn<bool>("cached");
    QTest::newRow("photo files") << false;
    QTest::newRow("through the cache") << true;
}

// Photos asked for faster than they decode: whichever started first and finishes first is shown,
// nothing older than what is shown ever comes back, and the last one asked for is shown in the end.
// A loader that dropped every decode overtaken by a newer request would show only the last.
void PhotoCacheTest::loaderShowsTheNewestFinished()
{
    QFETCH(bool, cached);
    Photos p;
    // With a null cache the loader decodes the photo files directly; otherwise it goes through
    // `p.cache`.
    PhotoLoader loader(cached ? &p.cache : nullptr);
    QSignalSpy loaded(&loader, &PhotoLoader::loaded);
    QList<QByteArray> tags;
    // Six 1200x1200 PNGs, each with its own hue, are requested one after another without waiting.
    for (int i = 0; i < 6; ++i) {
        const QByteArray tag = "photo" + QByteArray::number(i);
        const QString path =
            p.put(QString::fromLatin1(tag) + u".png"_s,
                  encodedPicture(QSize(1200, 1200), QColor::fromHsv(i * 50, 255, 255), "PNG"));
        loader.request(path, kFrame, tag);
        tags << tag;
    }
    // The loader is still busy right after the requests, so decodes do not finish inside
    // `request`.
    QVERIFY(loader.isBusy());
    QTRY_VERIFY(!loader.isBusy());
    QVERIFY(loaded.size() >= 2);
    QList<int> order;
    for (const QList<QVariant>& args : std::as_const(loaded)) {
        // Each signal carries bytes, image and tag in positions 0, 1 and 2; the tag's index
        // records which request was shown.
        order << int(tags.indexOf(args.at(2).toByteArray()));
        QVERIFY(!args.at(1).value<QImage>().isNull());
    }
    QVERIFY2(order.first() < 2, "the first decode to finish is shown"); // one of those started at once
    // Sorted with no adjacent duplicates means the shown indexes strictly increase: nothing is
    // shown twice and nothing older comes after something newer.
    QVERIFY(std::is_sorted(order.cbegin(), order.cend()));
    QCOMPARE(order.last(), 5);
    QVERIFY(std::adjacent_find(order.cbegin(), order.cend()) == order.cend());

    // No photo is shown at once, and puts what is still under way out of date.
    loaded.clear();
    loader.request(p.put(u"late.png"_s, encodedPicture(QSize(1200, 1200), Qt::red, "PNG")), kFrame, "late");
    // An empty path is answered inside `request` with one signal carrying empty bytes, and the
    // "late" decode still running is not shown afterwards.
    loader.request({}, kFrame, "none");
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().at(2).toByteArray(), QByteArray("none"));
    QVERIFY(loaded.first().at(0).toByteArray().isEmpty());
    // A cancelled request is never shown.
    loader.request(p.put(u"cancelled.png"_s, encodedPicture(QSize(600, 600), Qt::red, "PNG")), kFrame,
                   "cancelled");
    // After `cancel` and a wait until idle, the signal count stays at one, so the cancelled decode
    // never emits.
    loader.cancel();
    QTRY_VERIFY(!loader.isBusy());
    QCOMPARE(loaded.size(), 1);
}

// Runs the tests under a `QCoreApplication`, without a GUI application object.
QTEST_GUILESS_MAIN(PhotoCacheTest)
#include "test_photocache.moc"
