#include "platform/FileIo.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temp file is named "." + the target's name + kTempTag + a number in base 36. The tag keeps
// the start-up clean-up away from any other hidden file.
constexpr char kTempTag[] = ".jubilor-";

int OpenRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size)
{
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

QString Shown(const QByteArray& path) { return QDir::toNativeSeparators(QFile::decodeName(path)); }

QString SystemError() { return ErrnoText(errno); }

bool IsTempName(const QByteArray& name)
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

// The file a path names after following symbolic links; empty for a loop.
QByteArray FollowLinks(QByteArray path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target)
            return {};
        const QByteArray link(target, n);
        const qsizetype slash = path.lastIndexOf('/');
        path = link.startsWith('/') || slash < 0 ? link : path.left(slash + 1) + link;
    }
    return {};
}

} // namespace

QString ErrnoText(int code)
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
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

int CreateTempFile(int dirFd, const QByteArray& folder, const QByteArray& name, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Within NAME_MAX however long the target's name is.
        tempPath = folder + '.' + name.left(200) + kTempTag +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36);
        int fd;
        do {
            fd = ::openat(dirFd, tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // A clean-up that got here between the create and the lock has removed the file or will.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

QByteArray ReadWholeFile(const QString& path, qint64 maxBytes, QString* why)
{
    QString problem;
    QByteArray bytes;
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const int fd = native.isEmpty() ? -1 : OpenRetrying(native.constData(), O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (fd < 0) {
        if (!native.isEmpty() && errno != ENOENT && errno != ENOTDIR)
            problem = QStringLiteral("无法读取文件“%1”：%2").arg(Shown(native), SystemError());
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = QStringLiteral("“%1”不是普通文件，没有读取。").arg(Shown(native));
    } else if (st.st_size > maxBytes) {
        problem = QStringLiteral("文件“%1”超过 %2 KB，没有读取。").arg(Shown(native)).arg(maxBytes / 1024);
    } else {
        bytes.reserve(qsizetype(st.st_size));
        char buf[65536];
        // One byte past the limit tells a file that grew since fstat.
        while (problem.isEmpty() && bytes.size() <= maxBytes) {
            const ssize_t n =
                ::read(fd, buf, size_t(std::min<qint64>(sizeof buf, maxBytes + 1 - bytes.size())));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                problem = QStringLiteral("无法读取文件“%1”：%2").arg(Shown(native), SystemError());
            if (n <= 0)
                break;
            bytes.append(buf, n);
        }
        if (problem.isEmpty() && bytes.size() > maxBytes)
            problem =
                QStringLiteral("文件“%1”超过 %2 KB，没有读取。").arg(Shown(native)).arg(maxBytes / 1024);
    }
    if (fd >= 0)
        ::close(fd);
    if (!problem.isEmpty())
        bytes.clear(); // a part of a file is not the file
    if (why)
        *why = problem;
    return bytes;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* why)
{
    const QByteArray asked = QFile::encodeName(path);
    const auto fail = [&](const QString& problem) {
        if (why)
            *why = problem;
        return false;
    };
    if (asked.isEmpty() || asked.endsWith('/'))
        return fail(QStringLiteral("无法写入文件“%1”。").arg(Shown(asked)));
    // Through a link to its target: replacing the link itself would cut it off.
    const QByteArray target = FollowLinks(asked);
    if (target.isEmpty())
        return fail(QStringLiteral("无法写入文件“%1”：符号链接太多。").arg(Shown(asked)));
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("“%1”不是普通文件，没有写入。").arg(Shown(asked)));
    // Root may write anything, so the write bits themselves decide, as a read-only flag would.
    if (replacing && ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0))
        return fail(QStringLiteral("文件“%1”是只读的，没有写入。").arg(Shown(asked)));

    QByteArray temp;
    const int fd = CreateTempFile(AT_FDCWD, dir + '/', name, temp);
    if (fd < 0)
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(Shown(asked), SystemError()));
    if (replacing) {
        ::fchmod(fd, old.st_mode & 0777);
        // Only root can give the file back to its owner; for anyone else this changes nothing.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    const bool written = WriteAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    const QString writeError = SystemError();
    // Renamed while still open and locked, so the clean-up can never take it in between. After a
    // good fsync, close has no deferred error left to report.
    const bool renamed = written && ::rename(temp.constData(), target.constData()) == 0;
    const QString renameError = SystemError();
    if (!renamed)
        ::unlink(temp.constData());
    ::close(fd);
    if (!renamed)
        return fail(
            QStringLiteral("无法写入文件“%1”：%2").arg(Shown(asked), written ? renameError : writeError));

    // Make the rename itself durable. The new file is already in place, so a folder that cannot
    // be synced (some file systems refuse it) does not turn the write into a failure.
    const int dirFd = OpenRetrying(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (why)
        why->clear();
    return true;
}

int RemoveStaleTempFiles(const QString& dir)
{
    QStringList folders{dir};
    for (const QString& sub :
         QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        folders << dir + u'/' + sub;
    int removed = 0;
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!IsTempName(QFile::encodeName(name)))
                continue;
            const QByteArray path = QFile::encodeName(folder + u'/' + name);
            const int fd = OpenRetrying(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
            if (fd < 0)
                continue;
            // A write in progress holds its lock; one killed part way holds none.
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::lstat(path.constData(), &named) == 0 && named.st_ino == held.st_ino &&
                named.st_dev == held.st_dev && ::unlink(path.constData()) == 0)
                ++removed;
            ::close(fd);
        }
    }
    return removed;
}
