#pragma once

#include "common/Participant.h"
#include "common/ProgramDir.h"
#include "draw/ParticipantRegister.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"

#include <QDir>

#include <QList>
#include <QTest>

// One participant record as stored, mark included, for writing a register and reading it back.
struct StoredRow {
    QByteArray 姓名;
    QByteArray 备注;
    QByteArray 照片;
    bool won = false;
    bool operator==(const StoredRow&) const = default;
};

inline char* toString(const StoredRow& r)
{
    return QTest::toString(r.姓名.toHex(' ') + " | " + r.备注.toHex(' ') + " | " + r.照片.toHex(' ') +
                           (r.won ? " | won" : ""));
}

// Writes the participant file of the directory afresh with these rows; false on any failure.
inline bool writeRegister(const ProgramDir& dir, const QList<StoredRow>& rows)
{
    RecordDb maker;
    if (!maker.RecordDbCreate(dir.databaseFile(), ParticipantRegister::fields()) ||
        !maker.RecordDbOpen(dir.databaseFile()))
        return false;
    for (const StoredRow& r : rows)
        if (!maker.RecordDbAdd({r.姓名, r.备注, r.照片}) || (r.won && !maker.RecordDbMarkDeleted()))
            return false;
    return true;
}

// Puts a file for every row's 照片 that names one into photos/, holding the 照片 itself.
inline bool writePhotos(const ProgramDir& dir, const QList<StoredRow>& rows)
{
    if (!QDir().mkpath(dir.photosDir()))
        return false;
    for (const StoredRow& r : rows)
        if (const auto path = dir.photoPath(r.照片); path && !WriteWholeFile(*path, r.照片))
            return false;
    return true;
}

// Every record in file order, read through a database object of its own.
inline QList<StoredRow> readRegister(const ProgramDir& dir)
{
    QList<StoredRow> rows;
    RecordDb reader;
    if (!reader.RecordDbOpen(dir.databaseFile()))
        return rows;
    reader.RecordDbFind([&rows](const RecordView& r) {
        rows.append({r.fields.value(0), r.fields.value(1), r.fields.value(2), r.deleted});
        return false;
    });
    return rows;
}
