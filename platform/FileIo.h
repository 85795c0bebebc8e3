#pragma once

#include <QByteArray>
#include <QString>

// The whole file's bytes; empty when it is missing or cannot be read.
QByteArray ReadWholeFile(const QString& path);

// Replaces the file whole and atomically: a temp file beside it, fsync, rename over the
// target, fsync of the folder. On failure the old file is left as it was; false is returned.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);
