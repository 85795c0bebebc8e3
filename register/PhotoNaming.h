#pragma once

#include <QByteArray>

// The register's naming rule for photo files: 照片 = 姓名 followed by the photo's extension, within
// the field's 20 bytes. Texts are GBK bytes; no helper here ever splits a character.

// The extension a photo chosen for a new participant gives: the last four bytes of the file's
// name (".jpg"; "jpeg" for "x.jpeg"), widened to the whole character when the fourth byte from
// the end is inside one.
QByteArray photoExtension(const QByteArray& fileName);

// The extension a stored 照片 carries: from its last "." when that part is short enough to be one
// (".jpg", ".jpeg"), otherwise as photoExtension takes it.
QByteArray storedExtension(const QByteArray& photo);

// 姓名 followed by the extension. Where both pass the field's 20 bytes the name part is cut, so
// the photo keeps its extension whole and the file is named exactly as the record names it.
QByteArray photoNameFor(const QByteArray& name, const QByteArray& extension);

// A photo name without its storedExtension: the name it was made from when the rule held.
QByteArray nameFromPhoto(const QByteArray& photo);

// The 照片 a batch import stores for a file: its whole name when that fits the field; otherwise
// the part before its extension is cut and the extension kept whole.
QByteArray importedPhotoName(const QByteArray& fileName);
