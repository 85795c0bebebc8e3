#include "register/PhotoStore.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

int Retry(auto call)
{
    int rc;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

QString SystemError(int code) { return ErrnoText(code); }

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Streams the source into the destination; false with errno set on a read or write failure.
bool CopyBytes(int from, int to)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, buf, size_t(n)))
            return false;
    }
}

// Moves without ever replacing an existing entry. Falls back to link + unlink where the file
// system has no RENAME_NOREPLACE; both fail with EEXIST when the target is taken.
int RenameNoReplace(int dirFd, const char* from, const char* to)
{
    if (Retry([&] { return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE); }) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (Retry([&] { return ::linkat(dirFd, from, dirFd, to, 0); }) != 0)
        return -1;
    return Retry([&] { return ::unlinkat(dirFd, from, 0); });
}

// Why the file cannot become a photo; empty when it can. A photo larger than the stage and the
// preview read would be copied and counted, and then never shown.
QString SourceRefusal(const QString& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return u"“%1”不是一个普通文件。"_s.arg(path);
    if (st.st_size > kPhotoFileLimit)
        return u"“%1”超过 %2 MB，不能作为照片。"_s.arg(path).arg(kPhotoFileLimit >> 20);
    return {};
}

} // namespace

PhotoStore::PhotoStore(const ProgramDir& dir) : photosDir_(dir.photosDir()) {}

QByteArray PhotoStore::diskName(const QByteArray& gbkName, QString* why) const
{
    const QString shown = GbkToText(gbkName);
    auto refuse = [&](const QString& reason) {
        *why = reason;
        return QByteArray();
    };
    if (gbkName.isEmpty())
        return refuse(u"照片名为空。"_s);
    if (gbkName.contains('\0'))
        return refuse(u"照片名“%1”含有空字符，不能作为文件名。"_s.arg(shown));
    // Bytes that are no GB18030 text would be stored under a different name than they say.
    if (TextToGbk(shown) != gbkName)
        return refuse(u"照片名“%1”含有无法识别的字符，不能作为文件名。"_s.arg(shown));
    if (shown == u"." || shown == u"..")
        return refuse(u"照片名“%1”不是文件名。"_s.arg(shown));
    if (shown.contains(u'/') || shown.contains(u'\\'))
        return refuse(u"照片名“%1”含有“/”或“\\”，不能作为文件名。"_s.arg(shown));
    const QByteArray native = QFile::encodeName(shown);
    // Leave room for the temp name's prefix and suffix a copy adds.
    if (native.size() > NAME_MAX - 16)
        return refuse(u"照片名“%1”太长，不能作为文件名。"_s.arg(shown));
    struct stat st {};
    if (::lstat(QFile::encodeName(photosDir_).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return refuse(u"照片文件夹“%1”是一个链接，照片不能存放在别处。"_s.arg(photosDir_));
    return native;
}

QString PhotoStore::refusal(const QByteArray& gbkName) const
{
    QString why;
    diskName(gbkName, &why);
    return why;
}

std::optional<QString> PhotoStore::pathOf(const QByteArray& gbkName) const
{
    QString why;
    if (diskName(gbkName, &why).isEmpty())
        return std::nullopt;
    return photosDir_ + u'/' + GbkToText(gbkName);
}

bool PhotoStore::hasPhoto(const QByteArray& gbkName) const
{
    QString why;
    const QByteArray name = diskName(gbkName, &why);
    if (name.isEmpty())
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(photosDir_ + u'/').append(name).constData(), &st) == 0;
}

bool PhotoStore::failWith(const QString& why)
{
    error_ = why;
    return false;
}

int PhotoStore::openFolder(bool create)
{
    const QByteArray dir = QFile::encodeName(photosDir_);
    if (create && ::mkdir(dir.constData(), 0777) != 0 && errno != EEXIST) {
        failWith(u"无法创建照片文件夹“%1”：%2"_s.arg(photosDir_, SystemError(errno)));
        return -1;
    }
    // O_NOFOLLOW: the folder must not be a link that leads the photos elsewhere.
    const int fd =
        Retry([&] { return ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP || code == ENOTDIR)
            failWith(u"照片文件夹“%1”不是一个文件夹，照片不能存放在别处。"_s.arg(photosDir_));
        else
            failWith(u"无法打开照片文件夹“%1”：%2"_s.arg(photosDir_, SystemError(code)));
    }
    return fd;
}

int PhotoStore::openSource(const QString& sourcePath)
{
    // O_NONBLOCK so that opening a FIFO or a device cannot hang; it is refused just below.
    const QByteArray source = QFile::encodeName(sourcePath);
    Fd in(Retry([&] { return ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    QString refusal;
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        refusal = u"无法读取“%1”：%2"_s.arg(sourcePath, SystemError(errno));
    else
        refusal = SourceRefusal(sourcePath, st);
    if (!refusal.isEmpty()) {
        failWith(refusal);
        return -1;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    return in.release();
}

bool PhotoStore::copyIn(const QString& sourcePath, const QByteArray& gbkName)
{
    PhotoGroup one(*this);
    if (!one.add(sourcePath, gbkName))
        return false;
    const QList<PhotoGroup::Failure> failed = one.store();
    return failed.isEmpty() || failWith(failed.first().why);
}

bool PhotoStore::renameFile(const QByteArray& fromGbk, const QByteArray& toGbk)
{
    QString why;
    const QByteArray from = diskName(fromGbk, &why);
    if (from.isEmpty())
        return failWith(why);
    const QByteArray to = diskName(toGbk, &why);
    if (to.isEmpty())
        return failWith(why);
    Fd dir(openFolder(false));
    if (dir.get() < 0)
        return false;
    if (RenameNoReplace(dir.get(), from.constData(), to.constData()) != 0) {
        const int code = errno;
        if (code == EEXIST)
            return failWith(u"照片“%1”已经存在，不能覆盖。"_s.arg(GbkToText(toGbk)));
        if (code == ENOENT)
            return failWith(u"照片“%1”不存在。"_s.arg(GbkToText(fromGbk)));
        return failWith(
            u"无法把照片“%1”改名为“%2”：%3"_s.arg(GbkToText(fromGbk), GbkToText(toGbk), SystemError(code)));
    }
    ::fsync(dir.get());
    return true;
}

bool PhotoStore::removePhoto(const QByteArray& gbkName)
{
    QString why;
    const QByteArray name = diskName(gbkName, &why);
    if (name.isEmpty())
        return failWith(why);
    struct stat st {};
    if (::lstat(QFile::encodeName(photosDir_).constData(), &st) != 0 && errno == ENOENT)
        return true; // no folder, no photo
    Fd dir(openFolder(false));
    if (dir.get() < 0)
        return false;
    if (Retry([&] { return ::unlinkat(dir.get(), name.constData(), 0); }) != 0) {
        if (errno == ENOENT)
            return true;
        return failWith(u"无法删除照片“%1”：%2"_s.arg(GbkToText(gbkName), SystemError(errno)));
    }
    ::fsync(dir.get());
    return true;
}

// ---- Photos stored as a group ----------------------------------------------------------

PhotoGroup::PhotoGroup(PhotoStore& store) : store_(store) {}

PhotoGroup::~PhotoGroup()
{
    for (const Waiting& w : waiting_)
        drop(w);
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

void PhotoGroup::drop(const Waiting& w)
{
    ::unlinkat(dirFd_, w.tempName.constData(), 0);
    ::close(w.fd);
}

bool PhotoGroup::add(const QString& sourcePath, const QByteArray& gbkName)
{
    QString why;
    const QByteArray name = store_.diskName(gbkName, &why);
    if (name.isEmpty())
        return store_.failWith(why);
    Fd in(store_.openSource(sourcePath));
    if (in.get() < 0)
        return false;
    if (dirFd_ < 0 && (dirFd_ = store_.openFolder(true)) < 0)
        return false;
    QByteArray temp;
    Fd out(CreateTempFile(dirFd_, {}, name, temp));
    if (out.get() < 0) {
        const QString why = SystemError(errno);
        return store_.failWith(u"无法在照片文件夹中写入“%1”：%2"_s.arg(GbkToText(gbkName), why));
    }
    if (!CopyBytes(in.get(), out.get())) {
        const int code = errno;
        ::unlinkat(dirFd_, temp.constData(), 0);
        return store_.failWith(u"无法复制“%1”到照片文件夹：%2"_s.arg(sourcePath, SystemError(code)));
    }
    // The disk starts writing now, so the group's sync finds little left to wait for.
    ::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    waiting_.append({gbkName, name, temp, out.release()});
    return true;
}

QList<PhotoGroup::Failure> PhotoGroup::store()
{
    QList<Failure> failures;
    for (const Waiting& w : std::exchange(waiting_, {})) {
        const auto renameIn = [&] {
            return ::renameat(dirFd_, w.tempName.constData(), dirFd_, w.diskName.constData());
        };
        // Renamed while still open and locked, so the clean-up can never take it in between.
        if (::fdatasync(w.fd) == 0 && Retry(renameIn) == 0) {
            ::close(w.fd);
            continue;
        }
        const QString why = SystemError(errno);
        failures.append({w.gbkName, u"无法把照片“%1”存入照片文件夹：%2"_s.arg(GbkToText(w.gbkName), why)});
        drop(w);
    }
    if (dirFd_ >= 0)
        ::fsync(dirFd_);
    return failures;
}
