/*
 * Encodes images into memory through Qt's image writers and pads the results to an exact byte
 * count. exactJpeg steps the quality down until the JPEG fits, checks that the writer produced
 * baseline JFIF, and fills the remaining gap with a comment segment. exactIco pads a PNG with a
 * tEXt chunk before IEND and wraps it in a one-entry icon directory. Both throw when the target
 * size cannot be met.
 */
#include "Containers.h"
#include "Bytes.h"

#include <QBuffer>
#include <QImageWriter>

#include <array>
#include <stdexcept>
#include <string>

namespace gen {

namespace {

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // Failures surface as exceptions that carry the writer's message; for PNG, a quality of -1
    // leaves the writer at its default.
    if (!writer.write(image))
        throw std::runtime_error("cannot encode " + std::string(format) + ": " +
                                 writer.errorString().toStdString());
    return bytes;
}

quint16 be16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }

// Walks the marker segments up to the scan; true when APP0 "JFIF" comes first and the frame is
// baseline (SOF0) with no other frame type.
bool isBaselineJfif(const QByteArray& b)
{
    if (b.size() < 20 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8)
        return false;
    // APP0 must directly follow SOI, with its identifier at offset 6, after the 2-byte marker and
    // the 2-byte length.
    if (uchar(b[2]) != 0xFF || uchar(b[3]) != 0xE0 || b.mid(6, 5) != QByteArray("JFIF\0", 5))
        return false;
    bool sof0 = false;
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (uchar(b[at]) != 0xFF)
            return false;
        const uchar marker = uchar(b[at + 1]);
        if (marker == 0xDA)
            return sof0;
        // Codes C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning); any other frame type means the file is not baseline.
        if (marker == 0xC0)
            sof0 = true;
        else if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return false;
        // Each segment's length counts its own two length bytes but not the marker, hence the
        // extra 2.
        at += 2 + be16(b, at + 2);
    }
    return false;
}

quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Computes, table-driven, the CRC-32 that PNG chunks carry.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ uchar(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Filler text for padding segments; readable rather than zeros.
QByteArray filler(qsizetype n)
{
    static const QByteArray motto("Jubilor - good luck to everyone! ");
    QByteArray out;
    while (out.size() < n)
        out.append(motto);
    out.truncate(n);
    return out;
}

} // namespace

QByteArray png(const QImage& image) { return encode(image, "png", -1); }

QByteArray jpeg(const QImage& image, int quality) { return encode(image, "jpeg", quality); }

QByteArray exactJpeg(const QImage& image, qsizetype size)
{
    constexpr qsizetype comOverhead = 4; // marker and length
    // The quality falls one step at a time, so the first JPEG that fits is the best quality that
    // fits.
    for (int quality = 100; quality >= 10; --quality) {
        QByteArray bytes = jpeg(image, quality);
        if (!isBaselineJfif(bytes))
            throw std::runtime_error("the JPEG writer did not write baseline JFIF");
        const qsizetype missing = size - bytes.size();
        if (missing == 0)
            return bytes;
        // A gap of 1 to 3 bytes is too small for a segment, and a negative gap means the JPEG is
        // still too large; both cases try the next quality.
        if (missing < comOverhead)
            continue;
        const qsizetype payload = missing - comOverhead;
        if (payload > 65533)
            continue; // one comment segment holds at most this much; a lower quality never helps
        QByteArray com;
        com.append(char(0xFF));
        com.append(char(0xFE));
        // The length field counts its own two bytes: a 165-byte gap gives a payload of 161, and
        // the field reads 163.
        com.append(char((payload + 2) >> 8));
        com.append(char((payload + 2) & 0xFF));
        com.append(filler(payload));
        // The segment goes just past APP0, at the 4 bytes of SOI and APP0 marker plus APP0's
        // length, so JFIF stays the first segment.
        bytes.insert(4 + be16(bytes, 4), com);
        return bytes;
    }
    throw std::runtime_error("the picture does not fit into " + std::to_string(size) + " bytes as JPEG");
}

QByteArray exactIco(const QImage& image, qsizetype size)
{
    // A 6-byte directory header and one 16-byte entry precede the PNG, so a 2,209-byte icon needs
    // a 2,187-byte PNG.
    constexpr qsizetype headers = 6 + 16;
    const qsizetype pngSize = size - headers;
    QByteArray pngBytes = png(image.convertToFormat(QImage::Format_ARGB32));
    // A PNG ends with the 12-byte IEND chunk: a length, a type and a CRC, with no data.
    const QByteArray iend = pngBytes.right(12);
    if (iend.mid(4, 4) != "IEND")
        throw std::runtime_error("the PNG writer did not end with IEND");

    static const QByteArray keyword("Comment");
    // Subtracts the new chunk's length, type and CRC (12 bytes), the keyword and its NUL
    // separator. A 1,500-byte PNG padded to 2,187 bytes gets 667 filler bytes.
    const qsizetype textBytes = pngSize - pngBytes.size() - 12 - keyword.size() - 1;
    if (textBytes < 0)
        throw std::runtime_error("the icon's PNG is " + std::to_string(pngBytes.size()) +
                                 " bytes, too large to pad to " + std::to_string(pngSize));
    QByteArray body = "tEXt" + keyword + '\0' + filler(textBytes);
    QByteArray chunk;
    // The length field leaves out the 4-byte type, while the CRC covers both the type and the
    // data.
    appendBe32(chunk, quint32(body.size() - 4));
    chunk.append(body);
    appendBe32(chunk, crc32(body));
    pngBytes.insert(pngBytes.size() - 12, chunk);

    QByteArray ico;
    appendLe16(ico, 0); // reserved
    appendLe16(ico, 1); // icon
    appendLe16(ico, 1); // one image
    // In an icon entry, a width or height byte of 0 stands for 256.
    ico.append(char(image.width() >= 256 ? 0 : image.width()));
    ico.append(char(image.height() >= 256 ? 0 : image.height()));
    ico.append(char(0)); // no palette
    ico.append(char(0));
    appendLe16(ico, 1);  // planes
    appendLe16(ico, 32); // bits per pixel
    appendLe32(ico, quint32(pngBytes.size()));
    // The image data starts right after the headers.
    appendLe32(ico, quint32(headers));
    ico.append(pngBytes);
    if (ico.size() != size)
        throw std::logic_error("icon size arithmetic is off");
    return ico;
}

} // namespace gen
