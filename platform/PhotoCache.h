#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

// Photos decoded once at the size they are shown in, kept in a folder of their own beside the
// photos: a camera picture or a large PNG takes far longer to decode than a rolling tick lasts,
// its small copy a millisecond. An entry records the size and modification time of the photo it
// was made from, so a photo that is replaced or edited is made again; a missing, torn or stale
// entry is never shown.
class PhotoCache {
public:
    // frame: the largest size the photos are shown at; a photo is scaled to fit inside it.
    PhotoCache(QString cacheDir, QSize frame);
    // Waits for the pictures being made; the one making every entry stops at the next photo.
    ~PhotoCache();

    QSize frame() const { return frame_; }
    // The picture file's bytes to show for a photo: its entry when fresh, else the photo's own
    // bytes, and the entry is then made in the background. Empty for a photo that cannot be read.
    QByteArray bytesFor(const QString& photoPath);
    struct ShownPhoto {
        QByteArray bytes; // the entry's picture, or the photo's own bytes; empty when unreadable
        QImage image;     // decoded to fit the size asked for; null when unreadable
    };
    // A photo read and decoded to be shown at `size`, on the calling thread, which must not be
    // the window's: from its fresh entry, else from the photo itself, and then the entry is
    // made from the same decode.
    ShownPhoto load(const QString& photoPath, QSize size);
    // Makes, in the background, the entry of every photo of the folder that lacks a fresh one.
    void prepareFolder(const QString& photosDir);
    // The same for these photos, just stored.
    void prepare(const QStringList& photoPaths);
    // A photo renamed: its entry follows it, or is made when it had none.
    void photoRenamed(const QString& fromPath, const QString& toPath);
    // Until every entry asked for so far is made (tests and benchmarks).
    void waitForDone();

    // The fresh entry's picture bytes, or empty.
    QByteArray freshEntry(const QString& photoPath) const;
    QString entryPath(const QString& photoPath) const;

    // What an entry records of the photo it was made from.
    struct Source {
        qint64 size = -1;
        qint64 modified = 0; // ms since the epoch
        bool operator==(const Source&) const = default;
    };

private:
    void makeInBackground(const QString& photoPath);
    // On a worker: makes the entries these photos lack, one after the other.
    void makeEach(const QStringList& photoPaths);
    bool makeEntry(const QString& photoPath) const;
    // The entry's picture bytes, or empty when the photo changed since `source` or the entry
    // could not be written.
    QByteArray writeEntry(const QString& photoPath, const Source& source, const QImage& image) const;

    const QString dir_;
    const QSize frame_;
    QThreadPool pool_;
    QMutex mutex_;
    QSet<QString> making_; // photos whose entry is being made
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> lastLoad_{0}; // when load() was last called, ms since the epoch
};
