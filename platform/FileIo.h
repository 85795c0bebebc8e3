#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>

// How much of each kind of file is read whole. A larger file is refused with a message instead of
// holding the window thread and the memory for it.
inline constexpr qint64 kSettingsFileLimit = qint64(1) << 20; // "setting.ini": 1 MiB
inline constexpr qint64 kBoardFileLimit = qint64(2) << 20;    // "中奖名单.txt": 2 MiB
inline constexpr qint64 kPhotoFileLimit = qint64(64) << 20;   // a photo: 64 MiB

// The whole file's bytes; empty when it is missing, cannot be read, is not a regular file (a
// FIFO, a device or a folder, opened without waiting on it) or holds more than maxBytes. why, when
// given, gets a message for the operator for every refusal except a missing file, and is emptied
// otherwise.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes = kPhotoFileLimit, QString* why = nullptr);

// Replaces the file whole and atomically through an AtomicFile, then syncs the folder (unless
// Unsynced). On failure the old file is left as it was; false is returned and why, when given, says
// what went wrong. A symbolic link is followed: its target is replaced and the link stays. A
// replaced file keeps its permissions; a file without write permission, or one that is not a
// regular file, is refused.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                    Durability durability = Durability::Synced);
