/*
 * Keeps photo files inside photos/ only. Each call first turns the GBK name into its on-disk form
 * through diskName, which refuses any name that could leave the folder or would not convert back
 * to the same bytes. It then works relative to a descriptor of photos/ opened without following
 * links. A single copy goes through a one-member PhotoGroup, so copyIn and the batch import share
 * one path: add checks and opens the source and copies it beside its final name, and store commits
 * each copy synced and then syncs the folder once. Failures land in error_ through failWith, for
 * errorString().
 */
#include "register/PhotoStore.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/Posix.h"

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

// Moves without ever replacing an existing entry. Falls back to link + unlink where the file
// system has no RENAME_NOREPLACE; both fail with EEXIST when the target is taken.
int renameNoReplace(int dirFd, const char* from, const char* to)
{
    if (retryOnSignal([&] { return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE); }) == 0)
        return 0;
    // Only EINVAL or ENOSYS, meaning the flag or the call is unsupported, lead to the fallback;
    // any other errno, EEXIST included, is returned as the failure.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // linkat also fails with EEXIST on a taken target, so the fallback never replaces an entry
    // either.
    if (retryOnSignal([&] { return ::linkat(dirFd, from, dirFd, to, 0); }) != 0)
        return -1;
    return retryOnSignal([&] { return ::unlinkat(dirFd, from, 0); });
}

// Whether the file can become a photo; false with *why set otherwise. A photo larger than the
// stage and the preview read would be copied and counted, and then never shown.
bool canBePhoto(const QString& path, const struct stat& st, QString* why)
{
    // st comes from fstat on the already opened descriptor, so the check covers exactly the file
    // that will be read; the message shows the limit shifted by 20, in whole megabytes.
    if (!S_ISREG(st.st_mode))
        *why = u"“%1”不是一个普通文件。"_s.arg(path);
    else if (st.st_size > kPhotoFileLimit)
        *why = u"“%1”超过 %2 MB，不能作为照片。"_s.arg(path).arg(kPhotoFileLimit >> 20);
    else
        return true;
    return false;
}

} // namespace

PhotoStore::PhotoStore(const ProgramDir& dir) : photosDir_(dir.photosDir()) {}

QByteArray PhotoStore::diskName(const QByteArray& gbkName, QString* why) const
{
    // shown is both the text used in messages and the text whose conversion back must give the
    // same bytes.
    const QString shown = gbkToText(gbkName);
    auto refuse = [&](const QString& reason) {
        *why = reason;
        return QByteArray();
    };
    if (gbkName.isEmpty())
        return refuse(u"照片名为空。"_s);
    if (gbkName.contains('\0'))
        return refuse(u"照片名“%1”含有空字符，不能作为文件名。"_s.arg(shown));
    // Bytes that are no GB18030 text would be stored under a different name than they say.
    if (textToGbk(shown) != gbkName)
        return refuse(u"照片名“%1”含有无法识别的字符，不能作为文件名。"_s.arg(shown));
    if (shown == u"." || shown == u"..")
        return refuse(u"照片名“%1”不是文件名。"_s.arg(shown));
    if (shown.contains(u'/') || shown.contains(u'\\'))
        return refuse(u"照片名“%1”含有“/”或“\\”，不能作为文件名。"_s.arg(shown));
    // The 16 bytes kept free below NAME_MAX make room for the temp name's prefix and suffix.
    const QByteArray native = QFile::encodeName(shown);
    // Leave room for the temp name's prefix and suffix a copy adds.
    if (native.size() > NAME_MAX - 16)
        return refuse(u"照片名“%1”太长，不能作为文件名。"_s.arg(shown));
    struct stat st {};
    // A missing photos/ passes here, because lstat fails, so that openFolder(true) can still
    // create it.
    if (::lstat(QFile::encodeName(photosDir_).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return refuse(u"照片文件夹“%1”是一个链接，照片不能存放在别处。"_s.arg(photosDir_));
    return native;
}

bool PhotoStore::acceptsName(const QByteArray& gbkName) const
{
    QString why;
    // failWith always returns false, so this is false with error_ set exactly when diskName
    // refused the name.
    return !diskName(gbkName, &why).isEmpty() || failWith(why);
}

std::optional<QString> PhotoStore::pathOf(const QByteArray& gbkName) const
{
    QString why;
    // Unlike acceptsName, a refusal here leaves error_ untouched.
    if (diskName(gbkName, &why).isEmpty())
        return std::nullopt;
    return photosDir_ + u'/' + gbkToText(gbkName);
}

bool PhotoStore::hasPhoto(const QByteArray& gbkName) const
{
    QString why;
    const QByteArray name = diskName(gbkName, &why);
    if (name.isEmpty())
        return false;
    struct stat st {};
    // lstat finds any entry with this name, a dangling link included.
    return ::lstat(QFile::encodeName(photosDir_ + u'/').append(name).constData(), &st) == 0;
}

bool PhotoStore::failWith(const QString& why) const
{
    error_ = why;
    return false;
}

int PhotoStore::openFolder(bool create)
{
    const QByteArray dir = QFile::encodeName(photosDir_);
    // EEXIST is accepted here; whether the entry really is a directory is decided by the
    // O_DIRECTORY | O_NOFOLLOW open below.
    if (create && ::mkdir(dir.constData(), 0777) != 0 && errno != EEXIST) {
        failWith(u"无法创建照片文件夹“%1”：%2"_s.arg(photosDir_, errnoText(errno)));
        return -1;
    }
    // O_NOFOLLOW: the folder must not be a link that leads the photos elsewhere.
    const int fd = openFd(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        const int code = errno;
        // ELOOP comes from a link refused by O_NOFOLLOW, and ENOTDIR from an entry that is no
        // directory.
        if (code == ELOOP || code == ENOTDIR)
            failWith(u"照片文件夹“%1”不是一个文件夹，照片不能存放在别处。"_s.arg(photosDir_));
        else
            failWith(u"无法打开照片文件夹“%1”：%2"_s.arg(photosDir_, errnoText(code)));
    }
    return fd;
}

int PhotoStore::openSource(const QString& sourcePath)
{
    // O_NONBLOCK so that opening a FIFO or a device cannot hang; it is refused just below.
    const QByteArray source = QFile::encodeName(sourcePath);
    UniqueFd in(openFd(source.constData(), O_RDONLY | O_NONBLOCK));
    struct stat st {};
    QString why;
    const bool opened = in.get() >= 0 && ::fstat(in.get(), &st) == 0;
    if (!opened)
        why = u"无法读取“%1”：%2"_s.arg(sourcePath, errnoText(errno));
    // When open or fstat fails, why already holds the errno text and canBePhoto is skipped by the
    // short circuit.
    if (!opened || !canBePhoto(sourcePath, st, &why)) {
        failWith(why);
        return -1;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    // Ownership passes to the caller; every earlier return closes the descriptor through UniqueFd.
    return in.release();
}

bool PhotoStore::copyIn(const QString& sourcePath, const QByteArray& gbkName)
{
    PhotoGroup one(*this);
    if (!one.add(sourcePath, gbkName))
        return false;
    const QList<PhotoGroup::Failure> failed = one.store();
    // A one-file group has at most one failure, so its reason becomes error_.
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
    // false: a rename never creates photos/; a missing folder fails with error_ set.
    const UniqueFd dir(openFolder(false));
    if (dir.get() < 0)
        return false;
    if (renameNoReplace(dir.get(), from.constData(), to.constData()) != 0) {
        const int code = errno;
        if (code == EEXIST)
            return failWith(u"照片“%1”已经存在，不能覆盖。"_s.arg(gbkToText(toGbk)));
        if (code == ENOENT)
            return failWith(u"照片“%1”不存在。"_s.arg(gbkToText(fromGbk)));
        return failWith(
            u"无法把照片“%1”改名为“%2”：%3"_s.arg(gbkToText(fromGbk), gbkToText(toGbk), errnoText(code)));
    }
    // Makes the new name durable; the result of the sync is not checked.
    syncFolder(dir.get());
    return true;
}

bool PhotoStore::removePhoto(const QByteArray& gbkName)
{
    QString why;
    const QByteArray name = diskName(gbkName, &why);
    if (name.isEmpty())
        return failWith(why);
    struct stat st {};
    // Other lstat errors fall through, and openFolder then reports them.
    if (::lstat(QFile::encodeName(photosDir_).constData(), &st) != 0 && errno == ENOENT)
        return true; // no folder, no photo
    const UniqueFd dir(openFolder(false));
    if (dir.get() < 0)
        return false;
    if (retryOnSignal([&] { return ::unlinkat(dir.get(), name.constData(), 0); }) != 0) {
        if (errno == ENOENT)
            return true;
        return failWith(u"无法删除照片“%1”：%2"_s.arg(gbkToText(gbkName), errnoText(errno)));
    }
    syncFolder(dir.get());
    return true;
}

// ---- Photos stored as a group ----------------------------------------------------------

PhotoGroup::PhotoGroup(PhotoStore& store) : store_(store) {}

bool PhotoGroup::add(const QString& sourcePath, const QByteArray& gbkName)
{
    QString why;
    const QByteArray name = store_.diskName(gbkName, &why);
    if (name.isEmpty())
        return store_.failWith(why);
    const UniqueFd in(store_.openSource(sourcePath));
    if (in.get() < 0)
        return false;
    // photos/ is opened once, at the first add, and the descriptor is kept for the rest of the
    // group.
    if (dir_.get() < 0) {
        dir_.reset(store_.openFolder(true));
        if (dir_.get() < 0)
            return false;
    }
    AtomicFile copy;
    if (!copy.begin(dir_.get(), {}, name)) {
        const QString why = errnoText(errno);
        return store_.failWith(u"无法在照片文件夹中写入“%1”：%2"_s.arg(gbkToText(gbkName), why));
    }
    if (!copy.copyFrom(in.get())) {
        const QString why = errnoText(errno);
        return store_.failWith(u"无法复制“%1”到照片文件夹：%2"_s.arg(sourcePath, why));
    }
    copy.startWriteback();
    waiting_.push_back({gbkName, std::move(copy)});
    return true;
}

QList<PhotoGroup::Failure> PhotoGroup::store()
{
    QList<Failure> failures;
    // std::exchange empties waiting_ before any commit, so the group is empty afterwards even when
    // some copies fail.
    for (Waiting& w : std::exchange(waiting_, {})) {
        if (w.copy.commit(Durability::Synced))
            continue;
        const QString why = errnoText(errno);
        failures.append({w.gbkName, u"无法把照片“%1”存入照片文件夹：%2"_s.arg(gbkToText(w.gbkName), why)});
    }
    // One sync covers every rename of the group; dir_ is still unopened only when nothing was ever
    // added.
    if (dir_.get() >= 0)
        syncFolder(dir_.get());
    return failures;
}
