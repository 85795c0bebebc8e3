/*
 * Tests decodePicture, which turns raw bytes into a QImage and can scale the image to fit inside a
 * frame size. Test pictures are built in memory: twoColours paints a red left half and a blue
 * right half, encode writes it in a given format (GIF through the hand-built gifOf), and
 * withExifOrientation splices an orientation tag into a JPEG. Checks sample a few pixels with
 * near, a per-channel tolerance under 40, so JPEG loss and palette rounding still pass while a
 * mirrored, rotated or swapped image fails.
 */
#include "platform/Picture.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

namespace {

// Left half red, right half blue: survives JPEG and a palette, and shows which way is up.
QImage twoColours(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return image;
}

QByteArray gifOf(const QImage& source);

QByteArray encode(const QImage& image, const char* format)
{
    if (qstrcmp(format, "gif") == 0)
        return gifOf(image); // Qt reads GIF but does not write it
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

// A GIF with an 8-bit palette whose LZW stream never lets the code table grow past 9 bits:
// a clear code before every 128 pixels.
QByteArray gifOf(const QImage& source)
{
    // ThresholdDither and AvoidDither keep the solid halves as solid palette entries instead of
    // dithered noise.
    const QImage image =
        source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> palette = image.colorTable();
    // Pads the colour table to exactly 256 entries, so that it matches the 256-entry global table
    // announced by the flags byte below.
    palette.resize(256);
    auto le16 = [](QByteArray& out, int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };

    // Logical screen descriptor: little-endian width and height, then flags, background index and
    // aspect ratio.
    QByteArray gif("GIF89a");
    le16(gif, image.width());
    le16(gif, image.height());
    gif.append(char(0xF7)); // global palette of 256 entries
    gif.append(char(0));
    gif.append(char(0));
    for (QRgb c : palette) {
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    // Image descriptor at left 0, top 0, full size, with no local table.
    gif.append(char(0x2C));
    le16(gif, 0);
    le16(gif, 0);
    le16(gif, image.width());
    le16(gif, image.height());
    gif.append(char(0));
    gif.append(char(8)); // LZW minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int nbits = 0;
    // Packs each code into 9 bits, least significant bit first, and sends out whole bytes as they
    // fill. For example, put(256) on empty bits emits 0x00 and keeps 1 bit waiting.
    auto put = [&](int code) {
        bits |= quint32(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    };
    int sinceClear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A clear code comes before pixels 0, 128, 256 and so on. At most 127 table entries
            // are added after the 258 reserved ones, staying below 512, so no code ever needs a
            // 10th bit.
            if (sinceClear++ % 128 == 0)
                put(256);
            put(image.pixelIndex(x, y));
        }
    }
    // End-of-information code.
    put(257);
    // The last partial byte goes out with its unused high bits zero.
    if (nbits > 0)
        codes.append(char(bits & 0xFF));
    // Splits the code bytes into data sub-blocks of at most 255 bytes, each led by its length.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    // An empty sub-block ends the image data, and 0x3B ends the file.
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

// Puts an EXIF orientation into a JPEG right after its start marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // Little-endian TIFF header whose first directory starts at offset 8, right after it.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff.append("\x01\0", 2);                   // one entry
    tiff.append("\x12\x01\x03\0\x01\0\0\0", 8); // Orientation, SHORT, count 1
    // A SHORT fills the first two of the entry's four value bytes, low byte first; an orientation
    // fits in the low byte.
    tiff.append(char(orientation));
    tiff.append("\0\0\0", 3);
    tiff.append("\0\0\0\0", 4); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The APP1 length counts its own two bytes but not the marker.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(payload);
    // Placed right after the 2-byte start marker, so this segment is the first one a reader meets.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool near(QRgb a, QColor b)
{
    // Each channel within 39 either way; alpha is not compared.
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 && qAbs(qBlue(a) - b.blue()) < 40;
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void decodesCommonFormats_data();
    void decodesCommonFormats();
    void unreadableGivesNull_data();
    void unreadableGivesNull();
    void fitsInsideFrame_data();
    void fitsInsideFrame();
    void followsExifOrientation();
};

void TestPicture::decodesCommonFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpeg") << QByteArray("jpg");
    QTest::newRow("png") << QByteArray("png");
    QTest::newRow("bmp") << QByteArray("bmp");
    QTest::newRow("gif") << QByteArray("gif");
    QTest::newRow("ico") << QByteArray("ico");
    // Formats told by no first bytes of their own: the reader asks every decoder.
    QTest::newRow("tiff") << QByteArray("tiff");
    QTest::newRow("webp") << QByteArray("webp");
}

void TestPicture::decodesCommonFormats()
{
    QFETCH(QByteArray, format);
    // At 140 x 180, pixel (20, 90) is well inside the red half and (120, 90) well inside the blue.
    const QByteArray bytes = encode(twoColours({140, 180}), format.constData());
    QVERIFY(!bytes.isEmpty());
    const QImage image = decodePicture(bytes);
    QCOMPARE(image.size(), QSize(140, 180));
    QVERIFY(near(image.pixel(20, 90), Qt::red));
    QVERIFY(near(image.pixel(120, 90), Qt::blue));
}

void TestPicture::unreadableGivesNull_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = encode(twoColours({64, 64}), "png");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture at all");
    QTest::newRow("zeros") << QByteArray(1000, '\0');
    // A real PNG's first 8 bytes with nothing after them.
    QTest::newRow("png signature only") << png.left(8);
    QTest::newRow("jpeg markers only") << QByteArray("\xFF\xD8\xFF\xD9", 4);
}

void TestPicture::unreadableGivesNull()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(decodePicture(bytes).isNull());
    // Asking for a fit must not turn unreadable bytes into a blank image either.
    QVERIFY(decodePicture(bytes, {184, 220}).isNull());
}

void TestPicture::fitsInsideFrame_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("fit");
    QTest::addColumn<QSize>("expected");
    const QSize frame(184, 220);
    // A camera photo in the stage's photo frame: decoded small, not built at full size first.
    QTest::newRow("large jpeg") << QByteArray("jpg") << QSize(4000, 3000) << frame << QSize(184, 138);
    // Height limits here: 300 x 220/900 = 73.3, so 73 x 220.
    QTest::newRow("tall png") << QByteArray("png") << QSize(300, 900) << frame << QSize(73, 220);
    QTest::newRow("gif") << QByteArray("gif") << QSize(400, 300) << frame << QSize(184, 138);
    // Only the height is over: 150 x 220/300 = 110.
    QTest::newRow("bmp too tall only") << QByteArray("bmp") << QSize(150, 300) << frame << QSize(110, 220);
    // A picture already inside the frame is not enlarged.
    QTest::newRow("small stays") << QByteArray("jpg") << QSize(100, 50) << frame << QSize(100, 50);
    // An invalid QSize means no fit: the full size comes back.
    QTest::newRow("no fit") << QByteArray("jpg") << QSize(600, 400) << QSize() << QSize(600, 400);
    // 2000 x 2 scaled to 184 wide would be 0.184 rows high; the result keeps at least one row.
    QTest::newRow("thin line") << QByteArray("png") << QSize(2000, 2) << frame << QSize(184, 1);
}

void TestPicture::fitsInsideFrame()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, source);
    QFETCH(QSize, fit);
    QFETCH(QSize, expected);
    const QImage image = decodePicture(encode(twoColours(source), format.constData()), fit);
    QCOMPARE(image.size(), expected);
    // Samples one eighth and seven eighths of the width on the middle row, to check that scaling
    // kept left and right apart.
    if (expected.width() >= 8) {
        QVERIFY(near(image.pixel(expected.width() / 8, expected.height() / 2), Qt::red));
        QVERIFY(near(image.pixel(expected.width() * 7 / 8, expected.height() / 2), Qt::blue));
    }
}

void TestPicture::followsExifOrientation()
{
    // Stored 400 x 200, to be shown turned a quarter clockwise: 200 wide, 400 high, red on top.
    const QByteArray jpeg = withExifOrientation(encode(twoColours({400, 200}), "jpg"), 6);
    const QImage full = decodePicture(jpeg);
    // Orientation 6 turns the stored 400 x 200 into 200 x 400, with the former left half now on
    // top.
    QCOMPARE(full.size(), QSize(200, 400));
    QVERIFY(near(full.pixel(100, 50), Qt::red));
    QVERIFY(near(full.pixel(100, 350), Qt::blue));

    const QImage fitted = decodePicture(jpeg, {184, 220});
    // Turned first, then fitted: 200 x 400 in 184 x 220 is limited by height, 200 x 220/400 = 110.
    QCOMPARE(fitted.size(), QSize(110, 220));
    QVERIFY(near(fitted.pixel(55, 20), Qt::red));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
