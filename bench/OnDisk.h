#pragma once

#include "common/GbkText.h"
#include "draw/ParticipantRegister.h"
#include "platform/IniFile.h"
#include "platform/RecordDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <functional>

// Program directories on the disk the benchmarks were built on (beside them in the build
// folder), where every sync costs what it costs the operator, and kept between runs: a
// register of a million participants takes a while to write.
inline QString OnDiskProgramDir(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/on-disk/") + name;
    QDir().mkpath(dir);
    return dir;
}

// A register of `count` participants written in one transaction, as another program would
// write it; fieldsOf(i) gives record i's fields, i from 1. Kept when it already has them.
inline void WriteRegisterAtOnce(const QString& databaseFile, int count,
                                const std::function<QList<QByteArray>(int)>& fieldsOf)
{
    {
        RecordDb reader;
        if (reader.RecordDbOpen(databaseFile) && reader.RecordDbCount() == count)
            return;
    }
    RecordDb maker;
    if (!maker.RecordDbCreate(databaseFile, ParticipantRegister::fields()))
        qFatal("bench: %s", qPrintable(maker.lastError()));
    sqlite3* db = nullptr;
    sqlite3_stmt* add = nullptr;
    if (sqlite3_open(QFile::encodeName(databaseFile).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO records(f1, f2, f3) VALUES(?1, ?2, ?3)", -1, &add, nullptr) !=
            SQLITE_OK)
        qFatal("bench: %s", sqlite3_errmsg(db));
    for (int i = 1; i <= count; ++i) {
        const QList<QByteArray> f = fieldsOf(i);
        for (int c = 0; c < 3; ++c)
            sqlite3_bind_blob(add, c + 1, f.value(c).constData(), int(f.value(c).size()), SQLITE_TRANSIENT);
        if (sqlite3_step(add) != SQLITE_DONE)
            qFatal("bench: %s", sqlite3_errmsg(db));
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("bench: %s", sqlite3_errmsg(db));
    sqlite3_close(db);
}

// Five prize items of 20 winners, 5 a round, no repeat across items, and the display mode and
// rolling period given.
inline void WriteBenchSettings(const QString& ini, const QByteArray& displayMode, const QByteArray& speed)
{
    for (int k = 0; k < 5; ++k) {
        const QByteArray section = Gbk(u"项目") + QByteArray::number(k);
        IniWriteKey(ini, section, Gbk(u"项目名称"), Gbk(u"鼓励奖"));
        IniWriteKey(ini, section, Gbk(u"名额"), "20");
        IniWriteKey(ini, section, Gbk(u"单次名额"), "5");
    }
    IniWriteKey(ini, Gbk(u"抽奖"), Gbk(u"抽奖方式"), "2");
    IniWriteKey(ini, Gbk(u"抽奖"), Gbk(u"抽奖形式"), displayMode);
    IniWriteKey(ini, Gbk(u"抽奖"), Gbk(u"抽奖速度"), speed);
}
