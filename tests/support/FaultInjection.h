#pragma once

#include <QStringList>

// Failures of the disk, made on purpose inside the test process.
namespace FaultInjection {

// While set, renames onto a file of one of these names (the last part of the path) fail, as a
// full or failing disk makes the atomic writes fail.
void failRenamesOnto(const QStringList& fileNames);

// What the participant database's file operations do; installDatabaseFaults() must run before
// the first database is opened.
enum class DatabaseFault {
    None,
    Read,            // every read of the database file fails
    JournalWrite,    // writing the rollback journal fails, so no change is committed
    SyncAfterCommit, // the folder sync after the journal is deleted fails: committed, yet reported failed
};
void installDatabaseFaults();
void setDatabaseFault(DatabaseFault fault);

} // namespace FaultInjection
