/*
 * Makes disk failures happen on demand inside the test process, in two ways. Renames: the program
 * defines its own rename and renameat, so dynamic linking binds calls to them ahead of the C
 * library's. Each one fails with EIO when the target's last path part is in the chosen list, and
 * otherwise passes on to the next definition, found through dlsym. Database: a SQLite VFS copies
 * the default one and wraps each opened file so every operation forwards to the real file. Its
 * read, write and delete check the shared databaseFault on every call, so changing the fault
 * applies even to files already open. installDatabaseFaults registers it as the default, once.
 */
#include "tests/support/FaultInjection.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

namespace {

// The file names whose rename targets fail; read by renameFails on every rename.
QStringList renameFailures;
// Read on each call by faultyRead, faultyWrite and faultyDelete, so a new value applies at once,
// even to files already open.
FaultInjection::DatabaseFault databaseFault = FaultInjection::DatabaseFault::None;

// ---- A VFS that forwards to the default one and fails on demand.

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs;
sqlite3_io_methods faultyMethods;

// What SQLite allocates for each file opened through this VFS. base must come first, because
// SQLite hands the same pointer back to every method. The real VFS's own file object lives in the
// bytes right after this struct, which szOsFile reserves.
struct FaultyFile {
    sqlite3_file base;
    sqlite3_file* real;
    int openFlags;
};

// The casts hold because SQLite only passes this VFS the blocks it allocated at
// faultyVfs.szOsFile, each laid out as a FaultyFile.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real; }
int flagsOf(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->openFlags; }

int faultyClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int faultyRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    // Only files opened as the main database fail; journals and temporary files still read.
    if (databaseFault == FaultInjection::DatabaseFault::Read && (flagsOf(f) & SQLITE_OPEN_MAIN_DB))
        return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int faultyWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // Only the rollback journal fails; writes to the database file itself go through, so no commit
    // can complete.
    if (databaseFault == FaultInjection::DatabaseFault::JournalWrite &&
        (flagsOf(f) & SQLITE_OPEN_MAIN_JOURNAL))
        return SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int faultyTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int faultySync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int faultyFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int faultyLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int faultyUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int faultyCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int faultyFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int faultySectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int faultyDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int faultyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // f + 1 is the first byte past the wrapper, inside the block sized as sizeof(FaultyFile) plus
    // the real szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->openFlags = flags;
    // base.pMethods is set only if the real open set its own. That way SQLite never calls
    // faultyClose for a file the real VFS left without methods.
    f->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    if (f->real->pMethods)
        f->base.pMethods = &faultyMethods;
    return rc;
}

int faultyDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const int rc = realVfs->xDelete(realVfs, name, syncDir);
    // The fault applies only after the real delete has succeeded, and only when SQLite asked for a
    // folder sync. The journal is already gone when SQLITE_IOERR_DIR_FSYNC comes back.
    if (rc == SQLITE_OK && syncDir && databaseFault == FaultInjection::DatabaseFault::SyncAfterCommit)
        return SQLITE_IOERR_DIR_FSYNC;
    return rc;
}

// Whether a rename onto `to` is to fail; errno is set then.
bool renameFails(const char* to)
{
    const QString target = QFile::decodeName(to);
    for (const QString& name : renameFailures) {
        // The match is on '/' plus the name. With "x.ini" listed, "/d/x.ini" fails, but
        // "/d/xx.ini" and a bare "x.ini" with no folder part go through.
        if (target.endsWith(u'/' + name)) {
            // errno is set so that a caller reading it after -1 sees an I/O error, as a real disk
            // would give.
            errno = EIO;
            return true;
        }
    }
    return false;
}

} // namespace

// Every rename of the process comes here, by path or by folder; those not chosen to fail go on to
// the C library's.
extern "C" int rename(const char* from, const char* to)
{
    if (renameFails(to))
        return -1;
    using Rename = int (*)(const char*, const char*);
    // Resolved once, on the first call. RTLD_NEXT finds the next rename in lookup order after this
    // one, which is the C library's.
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (renameFails(to))
        return -1;
    using RenameAt = int (*)(int, const char*, int, const char*);
    // Same lookup as for rename, done once for renameat.
    static const auto next = reinterpret_cast<RenameAt>(dlsym(RTLD_NEXT, "renameat"));
    return next(fromDir, from, toDir, to);
}

namespace FaultInjection {

// Replaces the whole list; an empty list lets every rename pass.
void failRenamesOnto(const QStringList& fileNames) { renameFailures = fileNames; }

void installDatabaseFaults()
{
    // A second call would find the faulty VFS itself as the default and make it forward to itself;
    // this check stops that.
    if (realVfs)
        return;
    realVfs = sqlite3_vfs_find(nullptr);
    faultyVfs = *realVfs;
    faultyVfs.zName = "jubilor-faulty";
    // The size covers the wrapper plus the real file object that follows it.
    faultyVfs.szOsFile = int(sizeof(FaultyFile)) + realVfs->szOsFile;
    faultyVfs.xOpen = faultyOpen;
    faultyVfs.xDelete = faultyDelete;
    // Version 1 means the six trailing slots (the shared-memory and fetch methods) are left null,
    // and SQLite does not call them for a version-1 file.
    faultyMethods = sqlite3_io_methods{1,
                                       faultyClose,
                                       faultyRead,
                                       faultyWrite,
                                       faultyTruncate,
                                       faultySync,
                                       faultyFileSize,
                                       faultyLock,
                                       faultyUnlock,
                                       faultyCheckReservedLock,
                                       faultyFileControl,
                                       faultySectorSize,
                                       faultyDeviceCharacteristics,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    // The 1 makes this the default VFS, so connections opened later without naming a VFS go
    // through it. Connections already open keep the VFS they have.
    sqlite3_vfs_register(&faultyVfs, 1);
}

void setDatabaseFault(DatabaseFault fault) { databaseFault = fault; }

} // namespace FaultInjection
