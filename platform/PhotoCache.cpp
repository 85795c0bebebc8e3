#include "platform/PhotoCache.h"

#include "platform/FileIo.h"
#include "platform/Picture.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 kMagic = 0x4A504301; // "JPC" and the format's version
constexpr int kJpegQuality = 92;

constexpr qint64 kRollingPauseMs = 300;

using Source = PhotoCache::Source;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

Source sourceOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}
} // namespace

PhotoCache::PhotoCache(QString cacheDir, QSize frame) : dir_(std::move(cacheDir)), frame_(frame)
{
    QDir().mkpath(dir_);
    // Two workers at low priority: one walks the folder, the other makes the photos the stage
    // asks for meanwhile; the window thread keeps its share of the machine.
    pool_.setMaxThreadCount(2);
    pool_.setThreadPriority(QThread::LowPriority);
}

PhotoCache::~PhotoCache()
{
    stopping_ = true;
    pool_.clear();
    pool_.waitForDone();
}

QString PhotoCache::entryPath(const QString& photoPath) const
{
    return dir_ + u'/' + QFileInfo(photoPath).fileName() + u".pic"_s;
}

QByteArray PhotoCache::freshEntry(const QString& photoPath) const
{
    const Source source = sourceOf(photoPath);
    if (source.size < 0)
        return {};
    const QByteArray entry = ReadWholeFile(entryPath(photoPath));
    QDataStream in(entry);
    quint32 magic = 0, length = 0;
    quint16 checksum = 0;
    Source made;
    QSize size;
    in >> magic >> made.size >> made.modified >> size >> length >> checksum;
    if (in.status() != QDataStream::Ok || magic != kMagic || made != source || size != frame_)
        return {};
    const qint64 at = in.device()->pos();
    if (entry.size() - at != length)
        return {}; // torn
    QByteArray picture = entry.mid(at);
    if (qChecksum(picture) != checksum)
        return {};
    return picture;
}

bool PhotoCache::makeEntry(const QString& photoPath) const
{
    const Source source = sourceOf(photoPath);
    if (source.size < 0)
        return false;
    const QImage image = decodePicture(ReadWholeFile(photoPath), frame_);
    return !writeEntry(photoPath, source, image).isEmpty();
}

QByteArray PhotoCache::writeEntry(const QString& photoPath, const Source& source, const QImage& image) const
{
    // A photo changed while it was read is made again when it is next asked for.
    if (image.isNull() || sourceOf(photoPath) != source)
        return {};

    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, image.hasAlphaChannel() ? "png" : "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        return {};

    QByteArray entry;
    QDataStream out(&entry, QIODevice::WriteOnly);
    out << kMagic << source.size << source.modified << frame_ << quint32(picture.size())
        << qChecksum(picture);
    entry += picture;

    // Not synced: an entry lost in a crash is only made again, and a torn one fails its checks.
    if (!WriteWholeFile(entryPath(photoPath), entry, nullptr, Durability::Unsynced))
        return {};
    return picture;
}

PhotoCache::ShownPhoto PhotoCache::load(const QString& photoPath, QSize size)
{
    lastLoad_ = nowMs();
    if (QByteArray picture = freshEntry(photoPath); !picture.isEmpty()) {
        QImage image = decodePicture(picture, size);
        return {std::move(picture), std::move(image)};
    }
    const Source source = sourceOf(photoPath);
    QByteArray own = ReadWholeFile(photoPath);
    if (own.isEmpty())
        return {};
    // One decode serves both: the entry at the frame's size, the picture shown at its own.
    const QImage atFrame = decodePicture(own, frame_);
    if (atFrame.isNull())
        return {std::move(own), {}};
    QImage image = atFrame;
    if (size.isValid() && !size.isEmpty() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray picture = writeEntry(photoPath, source, atFrame);
    return {picture.isEmpty() ? std::move(own) : std::move(picture), std::move(image)};
}

void PhotoCache::makeInBackground(const QString& photoPath)
{
    {
        QMutexLocker lock(&mutex_);
        if (making_.contains(photoPath))
            return;
        making_.insert(photoPath);
    }
    // Before the folder walk: the stage is waiting for this one.
    pool_.start(
        [this, photoPath] {
            makeEntry(photoPath);
            QMutexLocker lock(&mutex_);
            making_.remove(photoPath);
        },
        1);
}

QByteArray PhotoCache::bytesFor(const QString& photoPath)
{
    if (QByteArray picture = freshEntry(photoPath); !picture.isEmpty())
        return picture;
    QByteArray own = ReadWholeFile(photoPath);
    if (!own.isEmpty())
        makeInBackground(photoPath);
    return own;
}

void PhotoCache::prepareFolder(const QString& photosDir)
{
    pool_.start([this, photosDir] {
        QStringList paths;
        for (const QString& name : QDir(photosDir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            paths << photosDir + u'/' + name;
        makeEach(paths);
    });
}

void PhotoCache::prepare(const QStringList& photoPaths)
{
    // One photo a task: a photo the stage asks for meanwhile waits for one photo at most, not for
    // a whole batch of them.
    for (const QString& path : photoPaths)
        pool_.start([this, path] { makeEach({path}); });
}

void PhotoCache::photoRenamed(const QString& fromPath, const QString& toPath)
{
    // A renamed photo keeps its size and time, so its entry stays fresh under the new name; one
    // that was stale or missing is made.
    std::rename(QFile::encodeName(entryPath(fromPath)).constData(),
                QFile::encodeName(entryPath(toPath)).constData());
    prepare({toPath});
}

void PhotoCache::makeEach(const QStringList& photoPaths)
{
    for (const QString& path : photoPaths) {
        // While the stage rolls photos in, their decodes have the cores: these entries are only
        // made ahead of need.
        while (!stopping_ && lastLoad_.load() + kRollingPauseMs > nowMs())
            QThread::msleep(kRollingPauseMs);
        if (stopping_)
            return;
        if (!freshEntry(path).isEmpty())
            continue;
        {
            QMutexLocker lock(&mutex_);
            if (making_.contains(path))
                continue;
            making_.insert(path);
        }
        makeEntry(path);
        QMutexLocker lock(&mutex_);
        making_.remove(path);
    }
}

void PhotoCache::waitForDone() { pool_.waitForDone(); }
