#pragma once

#include "register/PhotoStore.h"

#include <QList>
#include <QStringList>

#include <functional>

class RecordDb;

// A chosen file that did not become a participant, and why (for the operator).
struct ImportFailure {
    QString fileName;
    QString reason;
};

struct ImportResult {
    int imported = 0;
    int skipped = 0; // already registered
    QList<ImportFailure> failures;
};

// The batch import of photo files: each file whose name no participant holds in 照片 becomes a
// participant (姓名 = the name before its first ".", 照片 = the name) with its photo copied into
// photos/. Names longer than the field are stored cut, keeping the extension whole, and the
// photo is stored under the cut name too, so that record and file agree.
class PhotoImport {
public:
    // After each imported file: the count so far and the share of the batch in per cent.
    using Progress = std::function<void(int imported, int percent)>;

    PhotoImport(const ProgramDir& dir, RecordDb& db);

    // Opens the register; empty when participants can be added, otherwise why not.
    QString registerProblem();
    ImportResult run(const QStringList& paths, const Progress& progress);

private:
    // Whether a participant, marked or not, already holds this 照片.
    bool UploadPhotoMatches(const QByteArray& photo, bool* ok = nullptr);
    enum class Outcome { Imported, Registered, Failed };
    // `why` is set when the file could not become a participant.
    Outcome importOne(const QString& path, const QString& fileName, QString& why);

    ProgramDir dir_;
    RecordDb& db_;
    PhotoStore store_;
};
