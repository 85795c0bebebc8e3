#pragma once

#include "platform/Posix.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// Whether the content is synced to the disk before it takes the file's name. Unsynced suits only
// a file that is made again when lost and whose reader tells a torn one from a whole one: after a
// crash it may be empty or part written.
enum class Durability { Synced, Unsynced };

// A file written whole under a temp name beside its target, then renamed over it: a reader, and
// the disk after a crash, find the old file or the new one, never a part. The temp file is named
// ".NAME.jubilor-…" and locked for as long as this object holds it, so that removeStaleTempFiles
// leaves it alone while it is written and removes it once a killed process has left it behind.
// A temp file that is not committed is removed with the object.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    ~AtomicFile() { discard(); }

    // Starts the file folder + name: name is its last part as on disk, folder "" or a path ending
    // in "/", relative to the folder dirFd (AT_FDCWD: the current one), which must stay open until
    // the commit. The temp file is made with mode 0666, which the umask trims. False with errno set.
    bool begin(int dirFd, const QByteArray& folder, const QByteArray& name);
    int fd() const { return fd_.get(); }

    bool writeBytes(const char* data, size_t size) { return writeAll(fd_.get(), data, size); }
    bool copyFrom(int sourceFd) { return copyAll(sourceFd, fd_.get()); }
    // Lets the disk start on what is written, so that the sync of the commit finds little left.
    void startWriteback() const;

    // Syncs the content (Synced), then renames the temp file over the target. The folder is not
    // synced here: one syncFolder makes the renames of a whole group durable. False with errno
    // set; the temp file is removed then, and the target left as it was.
    bool commit(Durability durability);
    // Gives the write up: the temp file is removed, the target left as it was.
    void discard();

private:
    int dirFd_ = -1;
    QByteArray tempPath_; // both relative to dirFd_
    QByteArray targetPath_;
    UniqueFd fd_;
};

// Removes the temp files that writes killed part way left in the folder and in its direct
// subfolders. Only names of the form AtomicFile gives its temp files are touched, and only when
// no running write holds them. Returns how many were removed.
int removeStaleTempFiles(const QString& dir);
