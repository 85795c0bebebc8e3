/*
 * Holds an exclusive SQLite transaction on a database file from construction until release() or
 * destruction, and ends the test process when it cannot get one.
 */
#include "tests/support/LockHolder.h"

#include <QFile>
#include <QtGlobal>

#include <sqlite3.h>

LockHolder::LockHolder(const QString& path)
{
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw_) != SQLITE_OK ||
        sqlite3_exec(raw_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("lock: %s", sqlite3_errmsg(raw_));
}

LockHolder::~LockHolder() { release(); }

// Can be called more than once: raw_ is nulled, so the destructor's call after an explicit release
// does nothing.
void LockHolder::release()
{
    if (raw_) {
        sqlite3_exec(raw_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(raw_);
    }
    raw_ = nullptr;
}
