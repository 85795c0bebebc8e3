#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decodes a picture file's bytes (JPEG, PNG, GIF, BMP and the rest Qt reads). With a valid fit,
// a large picture is decoded at reduced size, scaled to fit inside it keeping its proportions.
// A null image for empty or unreadable bytes.
QImage decodePicture(const QByteArray& bytes, QSize fit = {});
