#pragma once

#include <QByteArray>

// The register's naming rule for photo files: 照片 = 姓名 followed by the chosen file's extension.
// Texts are GBK bytes; no helper here ever splits a character.

// The last four bytes of a file name, as the extension ("x.jpg" gives ".jpg", "x.jpeg" gives
// "jpeg"); widened to the whole character when the fourth byte from the end is inside one.
QByteArray PhotoExtension(const QByteArray& fileName);

// The 照片 stored for a participant: name and extension cut to the field's 20 bytes, so that the
// photo file is named exactly as the record names it.
QByteArray PhotoNameFor(const QByteArray& name, const QByteArray& extension);

// A photo name without its extension (PhotoExtension's split): the name it was made from when
// the naming rule held.
QByteArray NameFromPhoto(const QByteArray& photo);
