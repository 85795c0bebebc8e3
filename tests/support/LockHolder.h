#pragma once

#include <QString>

struct sqlite3;

// Another program holding a record-database file: an exclusive lock from BEGIN EXCLUSIVE on a
// connection of its own until release(), as a backup or a second copy of the program would hold it.
class LockHolder {
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    void release();

private:
    sqlite3* raw_ = nullptr;
};
