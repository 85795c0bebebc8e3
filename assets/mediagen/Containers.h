#pragma once

#include <QByteArray>
#include <QImage>

// File images of an exact size: the formats fix the byte counts, the pictures do not.
namespace gen {

// A baseline JFIF JPEG of exactly `size` bytes: the best quality that fits, then a comment
// segment right after APP0 to make up the rest.
QByteArray exactJpeg(const QImage& image, qsizetype size);

// An ICO file of exactly `size` bytes holding the image as one PNG entry; the PNG is padded with
// a tEXt chunk before IEND.
QByteArray exactIco(const QImage& image, qsizetype size);

// The image as a plain PNG.
QByteArray png(const QImage& image);
// The image as a JPEG of the given quality.
QByteArray jpeg(const QImage& image, int quality);

} // namespace gen
