#pragma once

#include <QByteArray>
#include <QString>

// How much of each kind of file is read whole. A larger file is refused with a message instead of
// holding the window thread and the memory for it.
inline constexpr qint64 kSettingsFileLimit = qint64(1) << 20; // "setting.ini": 1 MiB
inline constexpr qint64 kBoardFileLimit = qint64(2) << 20;    // "中奖名单.txt": 2 MiB
inline constexpr qint64 kPhotoFileLimit = qint64(64) << 20;   // a photo: 64 MiB

// What an errno value says, in Chinese for the operator (the system's own text where no Chinese
// one is known).
QString ErrnoText(int code);

// The whole file's bytes; empty when it is missing, cannot be read, is not a regular file (a
// FIFO, a device or a folder, opened without waiting on it) or holds more than maxBytes. why, when
// given, gets a message for the operator for every refusal except a missing file, and is emptied
// otherwise.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes = kPhotoFileLimit, QString* why = nullptr);

// Replaces the file whole and atomically: a temp file beside it, fsync, rename over the
// target, fsync of the folder. On failure the old file is left as it was; false is returned and
// why, when given, says what went wrong. A symbolic link is followed: its target is replaced and
// the link stays. A replaced file keeps its permissions; a file without write permission, or one
// that is not a regular file, is refused.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Creates a new, empty temp file for the file `name` (its last part, as on disk), named as
// RemoveStaleTempFiles expects and locked for as long as it is open, so that the clean-up leaves it
// alone. It is made in the folder dirFd, at folder + its name (folder: "" or ending in "/"; with
// AT_FDCWD, a path). Mode 0666 lets the umask decide. Returns the descriptor, -1 with errno set.
int CreateTempFile(int dirFd, const QByteArray& folder, const QByteArray& name, QByteArray& tempPath);

// Removes the temp files that writes killed part way left in the folder and in its direct
// subfolders. Only names of the form WriteWholeFile gives its temp files are touched, and only
// when no running write holds them. Returns how many were removed.
int RemoveStaleTempFiles(const QString& dir);
