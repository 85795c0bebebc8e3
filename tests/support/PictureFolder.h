#pragma once

#include "common/ProgramDir.h"
#include "platform/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// A folder of picture files for a test to choose from. Their bytes are never decoded, so by
// default a file holds its own name and a copy shows where it came from.
struct PictureFolder {
    QTemporaryDir dir;

    QString path(const QString& relativePath) const { return dir.filePath(relativePath); }
    QString file(const QString& relativePath) { return file(relativePath, relativePath.toUtf8()); }
    QString file(const QString& relativePath, const QByteArray& bytes)
    {
        const QString p = path(relativePath);
        if (!QDir().mkpath(QFileInfo(p).path()) || !WriteWholeFile(p, bytes))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }
};

// The files in photos/, by name.
inline QStringList photoFiles(const ProgramDir& dir)
{
    return QDir(dir.photosDir()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
