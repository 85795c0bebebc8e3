#pragma once

#include "register/PhotoStore.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>

class ParticipantRegister;

// A chosen file that did not become a participant, and why (for the operator).
struct ImportFailure {
    QString fileName;
    QString why;
};

struct ImportResult {
    int imported = 0;
    int skipped = 0; // already registered
    QList<ImportFailure> failures;
    QList<QByteArray> photos; // the 照片 of each imported file, in order
};

// The batch import of photo files: each file whose name no participant holds in 照片 becomes a
// participant (姓名 = the name before its first ".", 照片 = the name) with its photo copied into
// photos/. Names longer than the field are stored cut, keeping the extension whole, and the
// photo is stored under the cut name too, so that record and file agree.
//
// Files are stored in groups: the photos of a group are synced and renamed into photos/ first,
// then its participants are added in one commit, and only then does the count move. A crash before
// that commit leaves no participant of the group, only photo files that no participant names yet
// (or temp copies the next start removes); choosing the files again imports them.
class PhotoImport {
public:
    // After each stored group: the count so far and the share of the batch in per cent.
    using Progress = std::function<void(int imported, int percent)>;

    // How long the files of one group are gathered: each group costs one sync of photos/ and one
    // commit, and the count shown moves once per group, so the progress keeps moving.
    static constexpr std::chrono::milliseconds kGroupSpan{50};
    // Each waiting file holds its copy open.
    static constexpr int kGroupFiles = 256;

    PhotoImport(const ProgramDir& dir, ParticipantRegister& participants);

    // A span of 0 stores every file on its own.
    void setGroupSpan(std::chrono::milliseconds span) { groupSpan_ = span; }
    // Opens the register; false, with errorString() set, when no participant can be added.
    bool openRegister();
    ImportResult importFiles(const QStringList& paths, const Progress& progress);
    // Why the register could not be opened, for the operator.
    QString errorString() const { return error_; }

private:
    // A file copied beside photos/, waiting for its group to be stored.
    struct Waiting {
        QString fileName;
        QString path;
        QByteArray photo;
        QByteArray name;
    };

    // Whether a participant, marked or not, already holds this 照片.
    bool UploadPhotoMatches(const QByteArray& photo, bool* ok = nullptr);
    enum class Outcome { Waiting, Registered, Failed };
    // *why is set when the file cannot become a participant.
    Outcome gather(const QString& path, const QString& fileName, QString* why);
    // Stores the photos waiting, then adds their participants in one commit.
    void storeGroup(ImportResult& result);

    ParticipantRegister& participants_;
    PhotoStore store_;
    PhotoGroup group_;
    QList<Waiting> waiting_;
    std::chrono::milliseconds groupSpan_ = kGroupSpan;
    QString error_;
};
