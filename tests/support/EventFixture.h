#pragma once

#include "common/GbkText.h"
#include "draw/DrawSettings.h"
#include "draw/ParticipantRegister.h"
#include "platform/IniFile.h"
#include "platform/RecordDb.h"
#include "tests/support/TestDir.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// A program directory of its own with the files of an event: the settings, the register and the
// board.
struct EventFixture {
    TestDir t;

    // The default settings of the settings window, as a save writes them.
    void writeDefaultSettings(const QByteArray& speed = "100", const QByteArray& display = "1",
                              const QByteArray& noRepeat = "2")
    {
        const DrawSettings& d = defaults();
        for (int item = 1; item <= 5; ++item)
            for (int c = 0; c < 4; ++c)
                setIni(itemSection(item), rowKeys()[c], d.rows[item - 1][c]);
        setIni(keys().抽奖方式, noRepeat);
        setIni(keys().抽奖形式, display);
        setIni(keys().抽奖速度, speed);
        setIni(keys().活动语句, d.slogan);
    }
    void setIni(const QByteArray& section, const QByteArray& key, const QByteArray& value)
    {
        QVERIFY(IniWriteKey(t.dir.settingsFile(), section, key, value));
    }
    void setIni(const QByteArray& drawKey, const QByteArray& value) { setIni(gbk(u"抽奖"), drawKey, value); }
    void setItem(int item, const char16_t* key, const QByteArray& value)
    {
        setIni(gbk(u"项目") + QByteArray::number(item - 1), gbk(key), value);
    }
    QByteArray ini(int item, const char16_t* key) const
    {
        return IniReadKey(t.dir.settingsFile(), gbk(u"项目") + QByteArray::number(item - 1), gbk(key));
    }

    // A register of the given names (remark "备注<name>", photo "<name>.jpg").
    void makeRegister(const QList<QByteArray>& names)
    {
        RecordDb maker;
        QVERIFY(maker.RecordDbCreate(t.dir.databaseFile(), ParticipantRegister::fields()));
        QVERIFY(maker.RecordDbOpen(t.dir.databaseFile()));
        for (const QByteArray& n : names)
            QVERIFY(maker.RecordDbAdd({n, gbk(u"备注") + n, n + ".jpg"}));
    }
    void makeRegister(int count)
    {
        QList<QByteArray> names;
        for (int i = 1; i <= count; ++i)
            names << gbk(u"参选人") + QByteArray::number(i);
        makeRegister(names);
    }
    // Names of the marked records, read through a database object of its own.
    QList<QByteArray> markedNames() const
    {
        RecordDb reader;
        QList<QByteArray> marked;
        if (!reader.RecordDbOpen(t.dir.databaseFile()))
            return marked;
        reader.RecordDbFind([&marked](const RecordView& r) {
            if (r.deleted)
                marked << r.fields.value(0);
            return false;
        });
        return marked;
    }
};
