#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temp file is named "." + the target's name + kTempTag + a number in base 36. The tag keeps
// the start-up clean-up away from any other hidden file.
constexpr char kTempTag[] = ".jubilor-";

bool isTempName(const QByteArray& name)
{
    const qsizetype tag = name.lastIndexOf(kTempTag);
    const qsizetype digits = name.size() - tag - qsizetype(sizeof kTempTag - 1);
    if (!name.startsWith('.') || tag < 2 || digits < 1 || digits > 7)
        return false;
    for (qsizetype i = name.size() - digits; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// A new, empty temp file for `name`, locked; -1 with errno set.
int createTempFile(int dirFd, const QByteArray& folder, const QByteArray& name, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Within NAME_MAX however long the target's name is.
        tempPath = folder + '.' + name.left(200) + kTempTag +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36);
        UniqueFd fd(retryOnSignal([&] {
            return ::openat(dirFd, tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        }));
        if (fd.get() < 0 && errno == EEXIST)
            continue;
        if (fd.get() < 0)
            return -1;
        // A clean-up that got here between the create and the lock has removed the file or will.
        struct stat st {};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &st) == 0 && st.st_nlink > 0)
            return fd.release();
    }
    errno = EEXIST;
    return -1;
}

} // namespace

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : dirFd_(other.dirFd_), tempPath_(std::move(other.tempPath_)), targetPath_(std::move(other.targetPath_)),
      fd_(std::move(other.fd_))
{
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept
{
    if (this != &other) {
        discard();
        dirFd_ = other.dirFd_;
        tempPath_ = std::move(other.tempPath_);
        targetPath_ = std::move(other.targetPath_);
        fd_ = std::move(other.fd_);
    }
    return *this;
}

bool AtomicFile::begin(int dirFd, const QByteArray& folder, const QByteArray& name)
{
    discard();
    dirFd_ = dirFd;
    targetPath_ = folder + name;
    fd_.reset(createTempFile(dirFd, folder, name, tempPath_));
    return fd_.get() >= 0;
}

void AtomicFile::startWriteback() const { ::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE); }

bool AtomicFile::commit(Durability durability)
{
    if (fd_.get() < 0) {
        errno = EBADF;
        return false;
    }
    // Renamed while still open and locked, so the clean-up can never take it in between. After a
    // good fsync, close has no deferred error left to report.
    const auto renameIn = [this] {
        return ::renameat(dirFd_, tempPath_.constData(), dirFd_, targetPath_.constData());
    };
    const bool synced = durability == Durability::Unsynced || ::fsync(fd_.get()) == 0;
    if (!synced || retryOnSignal(renameIn) != 0) {
        discard();
        return false;
    }
    fd_.reset();
    return true;
}

void AtomicFile::discard()
{
    if (fd_.get() < 0)
        return;
    const int saved = errno;
    // Removed while still locked, for the same reason.
    ::unlinkat(dirFd_, tempPath_.constData(), 0);
    fd_.reset();
    errno = saved;
}

int removeStaleTempFiles(const QString& dir)
{
    QStringList folders{dir};
    for (const QString& sub :
         QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        folders << dir + u'/' + sub;
    int removed = 0;
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!isTempName(QFile::encodeName(name)))
                continue;
            const QByteArray path = QFile::encodeName(folder + u'/' + name);
            const UniqueFd fd(openFd(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
            if (fd.get() < 0)
                continue;
            // A write in progress holds its lock; one killed part way holds none.
            struct stat held {
            }, named{};
            if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
                ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
                named.st_ino == held.st_ino && named.st_dev == held.st_dev && ::unlink(path.constData()) == 0)
                ++removed;
        }
    }
    return removed;
}
