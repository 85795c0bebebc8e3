/*
 * Shared POSIX helpers for file writers: open, read and write go through retryOnSignal so an
 * interrupted call is repeated, and every failure leaves errno set for errnoText to describe.
 * writeAll loops until everything is written, copyAll streams a source through it in 64 KiB
 * pieces, and syncFolder flushes a folder after renames.
 */
#include "platform/Posix.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0) {
        // errno is saved around close, so a caller that resets after a failed call still reads
        // that call's errno.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

QString errnoText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ELOOP:
        return QStringLiteral("符号链接太多");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被其他程序使用");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动");
    default:
        // Any other code falls back to the system's text, decoded from the local 8-bit encoding.
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

int openFd(const char* path, int flags, mode_t mode)
{
    return retryOnSignal([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = retryOnSignal([&] { return ::write(fd, data, size); });
        if (n < 0)
            return false;
        // No regular file takes nothing without saying why; looping on it would never end.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        // n is positive here, so the cast is exact; a short write of 4096 of 10000 bytes leaves
        // 5904 for the next pass.
        size -= size_t(n);
    }
    return true;
}

bool copyAll(int from, int to)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = retryOnSignal([&] { return ::read(from, buf, sizeof buf); });
        // A read of 0 is the end of the source and counts as success; a negative read fails with
        // read's errno.
        if (n <= 0)
            return n == 0;
        if (!writeAll(to, buf, size_t(n)))
            return false;
    }
}

void syncFolder(int dirFd) { ::fsync(dirFd); }

void syncFolder(const QByteArray& path)
{
    // A folder that cannot be opened is skipped without error; the descriptor closes when dir
    // leaves scope.
    const UniqueFd dir(openFd(path.constData(), O_RDONLY | O_DIRECTORY));
    if (dir.get() >= 0)
        syncFolder(dir.get());
}
