#include "platform/Picture.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// The largest size inside fit with the picture's proportions, never below one pixel.
QSize fitted(QSize size, QSize fit)
{
    if (size.width() <= fit.width() && size.height() <= fit.height())
        return size;
    return size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The format named by the first bytes, for the formats photos and the built-in media come in.
// A reader told the format and kept from looking further loads that one decoder; any other
// reader loads every decoder Qt has (TIFF, WebP, MNG and the rest, with their libraries), even
// for a PNG, to ask each of them.
QByteArray knownFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    if (bytes.startsWith(QByteArrayView("\0\0\1\0", 4)))
        return "ico";
    return {};
}

// format: the one decoder to use, or empty to let the reader find it.
QImage decode(const QByteArray& bytes, const QByteArray& format, QSize fit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setAutoTransform(true);

    const bool fitting = fit.isValid() && !fit.isEmpty();
    if (fitting) {
        // Asking the reader for the small size up front lets the JPEG decoder work at a reduced
        // DCT scale instead of building the full picture first. The scaled size applies before the
        // orientation from the file's metadata, so a quarter-turned picture fits the turned frame.
        const QSize stored = reader.size();
        if (stored.isValid()) {
            const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
            const QSize frame = quarterTurn ? fit.transposed() : fit;
            const QSize scaled = fitted(stored, frame);
            if (scaled != stored)
                reader.setScaledSize(scaled);
        }
    }

    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Formats that cannot tell their size before decoding are scaled afterwards.
    if (fitting) {
        const QSize scaled = fitted(image.size(), fit);
        if (scaled != image.size())
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage decodePicture(const QByteArray& bytes, QSize fit)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray format = knownFormat(bytes);
    if (!format.isEmpty()) {
        if (QImage image = decode(bytes, format, fit); !image.isNull())
            return image;
    }
    // Bytes that are not what they start like are tried with every decoder.
    return decode(bytes, {}, fit);
}
