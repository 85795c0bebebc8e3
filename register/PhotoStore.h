#pragma once

#include "common/ProgramDir.h"
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The photos folder. Every name is a stored 照片 (GBK bytes) and names a file inside photos/
// only: names holding "/", "\", NUL, equal to "." or "..", empty, or not convertible, and a
// photos/ that is a symbolic link, name nothing and are refused with a message for the operator.
class PhotoStore {
public:
    explicit PhotoStore(const ProgramDir& dir);

    // Whether the name can name a file in photos/; false with errorString() set.
    bool acceptsName(const QByteArray& gbkName) const;
    std::optional<QString> pathOf(const QByteArray& gbkName) const; // nullopt when refused
    bool hasPhoto(const QByteArray& gbkName) const;
    // Copies a picture file (any path) into photos/ under gbkName, creating photos/ when
    // missing; atomic (temp file, fsync, rename); never reads a non-regular file or one larger
    // than kPhotoFileLimit, which nothing would show.
    // Replaces an existing photo of that name. False with errorString() set.
    bool copyIn(const QString& sourcePath, const QByteArray& gbkName);
    // Renames within photos/; refuses (false, errorString()) when the target exists, so a rename
    // never replaces another participant's photo; a missing source is an error too.
    bool renameFile(const QByteArray& fromGbk, const QByteArray& toGbk);
    // Deletes the photo; a missing file is no error.
    bool removePhoto(const QByteArray& gbkName);
    QString errorString() const { return error_; } // why the last failed call failed, for the operator

private:
    friend class PhotoGroup;
    // The name as it is on disk (UTF-8), or empty with the refusal in *why.
    QByteArray diskName(const QByteArray& gbkName, QString* why) const;
    // photos/ opened without following a link; -1 with error_ set.
    int openFolder(bool create);
    // A picture file to copy, opened for reading; -1 with error_ set for anything but a regular
    // file of at most kPhotoFileLimit.
    int openSource(const QString& sourcePath);
    bool failWith(const QString& why) const;

    QString photosDir_;
    mutable QString error_;
};

// Photos copied into photos/ together, with one sync of the folder for the whole group (the batch
// import). Each is first copied beside its final name, under a temp name that the start-up clean-up
// removes and locked while it waits, so a crash leaves no copy behind under a photo's name.
class PhotoGroup {
public:
    explicit PhotoGroup(PhotoStore& store);
    ~PhotoGroup() = default; // removes the copies still waiting
    PhotoGroup(const PhotoGroup&) = delete;
    PhotoGroup& operator=(const PhotoGroup&) = delete;

    // Copies the picture file beside its final name, unsynced; false with the store's errorString() set.
    bool add(const QString& sourcePath, const QByteArray& gbkName);

    struct Failure {
        QByteArray gbkName;
        QString why;
    };
    // Syncs the copies, renames each in (replacing a photo of that name) and syncs photos/ once.
    // Returns the photos that could not be stored; the group is empty afterwards.
    QList<Failure> store();

private:
    struct Waiting {
        QByteArray gbkName;
        AtomicFile copy;
    };

    PhotoStore& store_;
    UniqueFd dir_; // photos/, opened by the first copy; before waiting_, so it outlives the copies
    std::vector<Waiting> waiting_;
};
