#include "platform/FileIo.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Creates a new, empty file beside the target with a name no one else uses. Mode 0666 lets
// the umask decide, so the replaced file gets the same permissions a plain create would give.
int CreateTemp(const QByteArray& dir, const QByteArray& name, QByteArray& tempPath) {
    // Keep the temp name within NAME_MAX however long the target's name is.
    const QByteArray stem = dir + "/." + name.left(200) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = OpenRetrying(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

QByteArray ReadWholeFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return {};
    const int fd = OpenRetrying(native.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.reserve(qsizetype(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                bytes.clear(); // a part of a file is not the file
                break;
            }
            if (n == 0)
                break;
            bytes.append(buf, n);
        }
    }
    ::close(fd);
    return bytes;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty() || target.endsWith('/'))
        return false;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    QByteArray temp;
    const int fd = CreateTemp(dir, name, temp);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    // close() can report a deferred write error, so its result counts too.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }

    // Make the rename itself durable. The new file is already in place, so a folder that cannot
    // be synced (some file systems refuse it) does not turn the write into a failure.
    const int dirFd = OpenRetrying(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
