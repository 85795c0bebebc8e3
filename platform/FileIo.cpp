#include "platform/FileIo.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shown(const QByteArray& path) { return QDir::toNativeSeparators(QFile::decodeName(path)); }

// The file a path names after following symbolic links; empty for a loop.
QByteArray followLinks(QByteArray path)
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

QByteArray ReadWholeFile(const QString& path, qint64 maxBytes, QString* why)
{
    QString problem;
    QByteArray bytes;
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const UniqueFd fd(native.isEmpty() ? -1 : openFd(native.constData(), O_RDONLY | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0) {
        if (!native.isEmpty() && errno != ENOENT && errno != ENOTDIR)
            problem = QStringLiteral("无法读取文件“%1”：%2").arg(shown(native), errnoText(errno));
    } else if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = QStringLiteral("“%1”不是普通文件，没有读取。").arg(shown(native));
    } else if (st.st_size > maxBytes) {
        problem = QStringLiteral("文件“%1”超过 %2 KB，没有读取。").arg(shown(native)).arg(maxBytes / 1024);
    } else {
        bytes.reserve(qsizetype(st.st_size));
        char buf[65536];
        // One byte past the limit tells a file that grew since fstat.
        while (problem.isEmpty() && bytes.size() <= maxBytes) {
            const size_t wanted = size_t(std::min<qint64>(sizeof buf, maxBytes + 1 - bytes.size()));
            const ssize_t n = retryOnSignal([&] { return ::read(fd.get(), buf, wanted); });
            if (n < 0)
                problem = QStringLiteral("无法读取文件“%1”：%2").arg(shown(native), errnoText(errno));
            if (n <= 0)
                break;
            bytes.append(buf, n);
        }
        if (problem.isEmpty() && bytes.size() > maxBytes)
            problem =
                QStringLiteral("文件“%1”超过 %2 KB，没有读取。").arg(shown(native)).arg(maxBytes / 1024);
    }
    if (!problem.isEmpty())
        bytes.clear(); // a part of a file is not the file
    if (why)
        *why = problem;
    return bytes;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* why, Durability durability)
{
    const QByteArray asked = QFile::encodeName(path);
    const auto fail = [&](const QString& problem) {
        if (why)
            *why = problem;
        return false;
    };
    if (asked.isEmpty() || asked.endsWith('/'))
        return fail(QStringLiteral("无法写入文件“%1”。").arg(shown(asked)));
    // Through a link to its target: replacing the link itself would cut it off.
    const QByteArray target = followLinks(asked);
    if (target.isEmpty())
        return fail(QStringLiteral("无法写入文件“%1”：符号链接太多。").arg(shown(asked)));
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);

    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("“%1”不是普通文件，没有写入。").arg(shown(asked)));
    // Root may write anything, so the write bits themselves decide, as a read-only flag would.
    if (replacing && ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0))
        return fail(QStringLiteral("文件“%1”是只读的，没有写入。").arg(shown(asked)));

    AtomicFile file;
    if (!file.begin(AT_FDCWD, dir + '/', name))
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(shown(asked), errnoText(errno)));
    if (replacing) {
        ::fchmod(file.fd(), old.st_mode & 0777);
        // Only root can give the file back to its owner; for anyone else this changes nothing.
        [[maybe_unused]] const int owned = ::fchown(file.fd(), old.st_uid, old.st_gid);
    }
    if (!file.writeBytes(bytes.constData(), size_t(bytes.size())) || !file.commit(durability))
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(shown(asked), errnoText(errno)));
    if (durability == Durability::Synced)
        syncFolder(dir);
    if (why)
        why->clear();
    return true;
}
