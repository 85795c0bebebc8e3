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

} // namespace

QImage DecodePicture(const QByteArray& bytes, QSize fit)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
