// The built-in media keep the formats and byte counts the program relies on, and the build lays
// out the files shipped beside the program.

#include "assets/Media.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Reads an unsigned little-endian 16-bit value at byte offset at. Nothing here checks bounds, so
// the caller must keep at + 2 (at + 4 for le32) inside the array.
quint16 le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
// Big-endian readers for the JPEG, PNG and MP3 headers, which store multi-byte numbers most
// significant byte first.
quint16 be16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, an all-ones start and an all-ones final
// XOR. This is the checksum PNG stores after each chunk; for the nine bytes "123456789" it gives
// 0xCBF43926.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// The directory the build lays out beside the program, fixed at compile time by
// JUBILOR_RUN_DIR_FOR_TESTS.
QString runDir() { return QStringLiteral(JUBILOR_RUN_DIR_FOR_TESTS); }

// The fifteen portrait file names that samplePhotosShipped expects under images/ in that
// directory; each must be a distinct JPEG.
const QStringList samplePhotos = {
    QStringLiteral(u"石小川.jpg"), QStringLiteral(u"阿松.jpg"),   QStringLiteral(u"阿柏.jpg"),
    QStringLiteral(u"程大勇.jpg"), QStringLiteral(u"朵朵.jpg"),   QStringLiteral(u"乐乐.jpg"),
    QStringLiteral(u"豆豆.jpg"),   QStringLiteral(u"青禾.jpg"),   QStringLiteral(u"糖糖.jpg"),
    QStringLiteral(u"圆圆.jpg"),   QStringLiteral(u"石榴籽.jpg"), QStringLiteral(u"笑笑.jpg"),
    QStringLiteral(u"邮差.jpg"),   QStringLiteral(u"何先生.jpg"), QStringLiteral(u"Unknow.jpg"),
};

} // namespace

// Checks the media compiled in through Media and the files laid out beside the program. Each _data
// slot feeds its same-named test one row at a time.
class TestMedia : public QObject {
    Q_OBJECT

private slots:
    void wavImage_data();
    void wavImage();
    void drawTunesLoopWithoutClick_data();
    void drawTunesLoopWithoutClick();
    void defaultPhotoIsBaselineJfif();
    void stageIconHoldsOnePngImage();
    void stageIconImageIsTheIconsPicture();
    void skinPictures();
    void samplePhotosShipped();
    void idleTuneShipped();
};

// Data length is frames × 2 bytes per 16-bit sample × channels. So countdownCue is 47187 mono
// frames (94374 bytes), and drawTuneA's 1690000 bytes are 422500 stereo frames, about 38.3 s at
// 11025 Hz.
void TestMedia::wavImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("dataBytes");

    QTest::newRow("drawTuneA") << Media::drawTuneA() << 11025 << 2 << 1690000;
    QTest::newRow("drawTuneB") << Media::drawTuneB() << 11025 << 2 << 775824;
    QTest::newRow("countdownCue") << Media::countdownCue() << 44100 << 1 << 47187 * 2;
    QTest::newRow("revealCue") << Media::revealCue() << 44100 << 2 << 92169 * 4;
}

void TestMedia::wavImage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, dataBytes);

    // Exactly a RIFF header, a 16-byte "fmt " chunk and the "data" chunk, nothing else.
    QCOMPARE(bytes.size(), qsizetype(44) + dataBytes);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size counts everything after the "RIFF" tag and the size field itself, hence size
    // minus 8; with no extra chunks that is 36 + dataBytes.
    QCOMPARE(le32(bytes, 4), quint32(bytes.size() - 8));
    QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
    QCOMPARE(bytes.mid(12, 4), QByteArray("fmt "));
    QCOMPARE(le32(bytes, 16), 16u);
    QCOMPARE(le16(bytes, 20), quint16(1)); // PCM
    QCOMPARE(int(le16(bytes, 22)), channels);
    QCOMPARE(int(le32(bytes, 24)), rate);
    // Byte rate and block align must fit 16-bit samples. For the draw tunes that is 11025 × 2
    // channels × 2 bytes = 44100 bytes per second and 4 bytes per frame.
    QCOMPARE(int(le32(bytes, 28)), rate * channels * 2);
    QCOMPARE(int(le16(bytes, 32)), channels * 2);
    QCOMPARE(le16(bytes, 34), quint16(16));
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    QCOMPARE(int(le32(bytes, 40)), dataBytes);

    // Audible, and not flattened against full scale.
    int peak = 0;
    qint64 clipped = 0;
    // Steps over every sample of every channel alike from offset 44; each listed data length is
    // even, so the last read stays inside the array.
    for (qsizetype at = 44; at < bytes.size(); at += 2) {
        // The cast to qint16 restores the sign; −32768 becomes 32768, so full scale in either
        // direction is counted as clipped.
        const int v = std::abs(int(qint16(le16(bytes, at))));
        peak = std::max(peak, v);
        clipped += v >= 32767;
    }
    // A peak above 16000, about half of full scale, rejects a silent or very quiet clip, while
    // zero clipped samples rejects one driven into the rails.
    QVERIFY2(peak > 16000, qPrintable(QStringLiteral("peak %1").arg(peak)));
    QCOMPARE(clipped, 0);
}

void TestMedia::drawTunesLoopWithoutClick_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("drawTuneA") << Media::drawTuneA();
    QTest::newRow("drawTuneB") << Media::drawTuneB();
}

void TestMedia::drawTunesLoopWithoutClick()
{
    // The draw tunes play looped: the step from the last frame back to the first must be no larger
    // than a step the music makes anyway.
    QFETCH(QByteArray, bytes);
    // Stereo 16-bit frames are 4 bytes each after the 44-byte header. Both draw tunes are stereo,
    // which is what makes this division and the two-channel loop valid.
    const qsizetype frames = (bytes.size() - 44) / 4;
    const auto sample = [&](qsizetype frame, int channel) {
        return int(qint16(le16(bytes, 44 + frame * 4 + channel * 2)));
    };
    for (int ch = 0; ch < 2; ++ch) {
        // The largest jump between neighbouring samples of this channel anywhere in the tune is
        // the yardstick for the seam.
        int largestStep = 0;
        for (qsizetype f = 1; f < frames; ++f)
            largestStep = std::max(largestStep, std::abs(sample(f, ch) - sample(f - 1, ch)));
        // The seam is the jump heard when playback wraps from the last frame back to frame 0.
        const int seam = std::abs(sample(0, ch) - sample(frames - 1, ch));
        QVERIFY2(seam <= largestStep, qPrintable(QStringLiteral("seam %1 > %2").arg(seam).arg(largestStep)));
    }
}

void TestMedia::defaultPhotoIsBaselineJfif()
{
    const QByteArray jpg = Media::defaultPhoto();
    QCOMPARE(jpg.size(), qsizetype(30565));
    // The photo opens with SOI (FFD8) and then an APP0 segment (FFE0). The APP0 identifier follows
    // that segment's two-byte length at offset 4, and the file ends with EOI (FFD9).
    QCOMPARE(be16(jpg, 0), quint16(0xFFD8));
    QCOMPARE(be16(jpg, 2), quint16(0xFFE0));
    QCOMPARE(jpg.mid(6, 5), QByteArray("JFIF\0", 5));
    QCOMPARE(be16(jpg, jpg.size() - 2), quint16(0xFFD9));

    // Walk the segments up to the scan: one frame header, and it is baseline.
    bool sawSof0 = false;
    // The walk starts right after SOI and stops at SOS (DA), where entropy-coded data begins and
    // segment lengths no longer apply. Each step needs FF, the marker and a two-byte length, hence
    // the four-byte bound.
    qsizetype at = 2;
    for (;;) {
        QVERIFY(at + 4 <= jpg.size());
        QCOMPARE(uchar(jpg[at]), uchar(0xFF));
        const uchar marker = uchar(jpg[at + 1]);
        if (marker == 0xDA)
            break;
        // C1 to CF are the progressive, extended, lossless and arithmetic frame markers. C4
        // (Huffman tables), C8 and CC (arithmetic conditioning) share that range but are not
        // frames, so they are let through.
        const bool otherFrame =
            marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        QVERIFY2(!otherFrame, qPrintable(QStringLiteral("frame marker %1").arg(marker, 0, 16)));
        if (marker == 0xC0) {
            QVERIFY(!sawSof0);
            sawSof0 = true;
            // Offsets in SOF0 from its FF byte: length at +2, precision at +4, height at +5, width
            // at +7 and component count at +9. This gives an 8-bit, three-component image 140 wide
            // and 180 high.
            QCOMPARE(uchar(jpg[at + 4]), uchar(8));    // precision
            QCOMPARE(be16(jpg, at + 5), quint16(180)); // height
            QCOMPARE(be16(jpg, at + 7), quint16(140)); // width
            QCOMPARE(uchar(jpg[at + 9]), uchar(3));    // components
        }
        // A segment's length counts itself but not the two marker bytes, so a length of 16 moves
        // the walk 18 bytes on to the next FF.
        at += 2 + be16(jpg, at + 2);
    }
    QVERIFY(sawSof0);

    const QImage image = QImage::fromData(jpg, "JPEG");
    QCOMPARE(image.size(), QSize(140, 180));
}

void TestMedia::stageIconImageIsTheIconsPicture()
{
    // Both sides are converted to ARGB32 before comparing, so only their pixels must match, not
    // the storage format each decoder chose.
    const QImage shown = Media::stageIconImage();
    const QImage asIcon = QImage::fromData(Media::stageIcon(), "ICO");
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), asIcon.convertToFormat(QImage::Format_ARGB32));
}

void TestMedia::stageIconHoldsOnePngImage()
{
    // ICO layout is a six-byte header (reserved, type 1, image count) and then one 16-byte
    // directory entry. That entry holds width, height, colour count, a reserved byte, planes at
    // 10, bit count at 12, image size at 14 and offset at 18.
    const QByteArray ico = Media::stageIcon();
    QCOMPARE(ico.size(), qsizetype(2209));
    QCOMPARE(le16(ico, 0), quint16(0)); // reserved
    QCOMPARE(le16(ico, 2), quint16(1)); // icon
    QCOMPARE(le16(ico, 4), quint16(1)); // one image
    QCOMPARE(uchar(ico[6]), uchar(32));
    QCOMPARE(uchar(ico[7]), uchar(32));
    QCOMPARE(uchar(ico[8]), uchar(0)); // no palette
    QCOMPARE(le16(ico, 10), quint16(1));
    QCOMPARE(le16(ico, 12), quint16(32));
    // The image starts at 22, right after the header and entry, and runs 2187 bytes; 22 + 2187 =
    // 2209 leaves nothing after it.
    QCOMPARE(le32(ico, 14), 2187u);
    QCOMPARE(le32(ico, 18), 22u);

    const QByteArray png = ico.mid(22);
    QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Every chunk intact (the padding chunk included), IEND last, nothing after it.
    qsizetype at = 8;
    QByteArray lastType;
    // Each chunk is length (4), type (4), data (length) and CRC (4), so 12 + length bytes in all.
    // The CRC covers type and data only, which is why body starts at at + 4 and spans 4 + length
    // bytes.
    while (at < png.size()) {
        QVERIFY(at + 12 <= png.size());
        const quint32 length = be32(png, at);
        const QByteArray body = png.mid(at + 4, 4 + qsizetype(length));
        QCOMPARE(be32(png, at + 8 + length), crc32(body));
        lastType = body.left(4);
        // The first chunk must be IHDR. Its data begins at at + 8 with width and height, then bit
        // depth at +16 and colour type at +17, where 6 means truecolour with alpha.
        if (at == 8) {
            QCOMPARE(lastType, QByteArray("IHDR"));
            QCOMPARE(be32(png, at + 8), 32u);        // width
            QCOMPARE(be32(png, at + 12), 32u);       // height
            QCOMPARE(uchar(png[at + 16]), uchar(8)); // bits per channel
            QCOMPARE(uchar(png[at + 17]), uchar(6)); // RGBA
        }
        at += 12 + length;
    }
    // The walk must land exactly on the end: a truncated last chunk fails the bound check inside
    // the loop, and trailing bytes fail here.
    QCOMPARE(at, png.size());
    QCOMPARE(lastType, QByteArray("IEND"));

    // The stage and the tray read the icon through Qt's ICO reader.
    const QImage image = QImage::fromData(ico);
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
}

void TestMedia::skinPictures()
{
    const QImage background = Media::stageBackground();
    QCOMPARE(background.size(), QSize(960, 540));

    // The start and pause buttons each have four 200-pixel PNG faces. Each face must have a
    // transparent corner and a painted centre, and the six pairs within a set must all differ.
    for (const QList<QByteArray>& files : {Media::startFaces(), Media::pauseFaces()}) {
        QCOMPARE(files.size(), 4);
        QList<QImage> faces;
        for (const QByteArray& file : files)
            faces.append(QImage::fromData(file, "PNG"));
        for (const QImage& face : faces) {
            QCOMPARE(face.size(), QSize(200, 200));
            QCOMPARE(qAlpha(face.pixel(0, 0)), 0); // round, on a transparent square
            QVERIFY(qAlpha(face.pixel(100, 100)) > 0);
        }
        // Normal, hover, pressed and disabled look different from each other.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                QVERIFY(faces[i] != faces[j]);
    }
    QVERIFY(Media::startFaces().first() != Media::pauseFaces().first());

    // The mute and sound icons must be 64 by 64 PNG files with a transparent corner, and their
    // bytes must differ.
    for (const QByteArray& bytes : {Media::muteIcon(), Media::soundIcon()}) {
        QCOMPARE(bytes.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        const QImage icon = QImage::fromData(bytes, "PNG");
        QCOMPARE(icon.size(), QSize(64, 64));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    }
    QVERIFY(Media::muteIcon() != Media::soundIcon());
}

void TestMedia::samplePhotosShipped()
{
    // Each photo is read twice: its raw bytes go into a set to prove no two files are identical,
    // and QImageReader confirms the JPEG format and decodes it.
    const QDir images(runDir() + QStringLiteral("/images"));
    QSet<QByteArray> contents;
    for (const QString& name : samplePhotos) {
        QFile file(images.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray bytes = file.readAll();
        QImageReader reader(images.filePath(name));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage photo = reader.read();
        QVERIFY2(!photo.isNull(), qPrintable(name));
        QVERIFY(photo.width() >= 140 && photo.height() >= 180);
        contents.insert(bytes);
    }
    // The set merges byte-identical files, so its size equals the name count only when all fifteen
    // differ.
    QCOMPARE(contents.size(), samplePhotos.size()); // one distinct portrait each
}

void TestMedia::idleTuneShipped()
{
    QFile file(runDir() + QStringLiteral("/music/Backmusic.mp3"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray mp3 = file.readAll();
    QVERIFY(mp3.size() > 4);

    // The first frame header: MPEG-1 Layer III, 128 kbit/s, 44,100 Hz, two channels.
    const quint32 header = be32(mp3, 0);
    // Header bits from the top are 11 sync bits, version in 19–20, layer in 17–18, bitrate index
    // in 12–15, sample-rate index in 10–11 and channel mode in 6–7, where 3 means mono. Index 9 is
    // 128 kbit/s in the MPEG-1 Layer III table.
    QCOMPARE(header >> 21, 0x7FFu);     // frame sync
    QCOMPARE((header >> 19) & 3, 3u);   // MPEG-1
    QCOMPARE((header >> 17) & 3, 1u);   // Layer III
    QCOMPARE((header >> 12) & 0xF, 9u); // 128 kbit/s
    QCOMPARE((header >> 10) & 3, 0u);   // 44,100 Hz
    QVERIFY(((header >> 6) & 3) != 3u); // not mono

    // A constant 128 kbit/s gives the length: a tune of about half a minute.
    const double seconds = double(mp3.size()) * 8.0 / 128000.0;
    // At 128 kbit/s a second takes 16000 bytes, so 30 to 40 seconds means a file of 480000 to
    // 640000 bytes.
    QVERIFY2(seconds >= 30.0 && seconds <= 40.0, qPrintable(QString::number(seconds)));
}

QTEST_GUILESS_MAIN(TestMedia)
#include "test_media.moc"
