#pragma once

#include "assets/Media.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "draw/DrawSettings.h"
#include "draw/ParticipantRegister.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/Timer.h"
#include "kit/WindowLoader.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDir.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// A stage over a program directory of its own, with recorded sound, scripted boxes and a
// seeded random source.
struct StageFixture {
    TestDir t;
    RecordDb db;
    RecordingSound sound;
    RandomSource random{20261214};
    ScriptedDialogs dialogs;
    WindowLoader windows;
    StageContext ctx{{t.dir, db, sound, random, dialogs}};
    QPointer<StageWindow> stage;
    int registerOpenings = 0;

    ~StageFixture() { delete stage; }

    // The stage opens the register through the window loader; this counts the openings instead.
    void countRegisterOpenings()
    {
        windows.define(ProgramWindow::Register, [this]() -> QWidget* {
            ++registerOpenings;
            return nullptr;
        });
        ctx.windows = &windows;
    }

    // Builds the stage and runs its created handler, as loading it does (not shown).
    StageWindow* load()
    {
        stage = new StageWindow(ctx);
        stage->OnStageCreated();
        return stage;
    }

    // The default settings of the settings window, as a save writes them.
    void writeDefaultSettings(const QByteArray& speed = "100", const QByteArray& display = "1",
                              const QByteArray& noRepeat = "2")
    {
        const DrawSettings& d = Defaults();
        for (int item = 1; item <= 5; ++item)
            for (int c = 0; c < 4; ++c)
                setIni(ItemSection(item), RowKeys()[c], d.rows[item - 1][c]);
        setIni(Keys().抽奖方式, noRepeat);
        setIni(Keys().抽奖形式, display);
        setIni(Keys().抽奖速度, speed);
        setIni(Keys().活动语句, d.slogan);
    }
    void setIni(const QByteArray& section, const QByteArray& key, const QByteArray& value)
    {
        QVERIFY(IniWriteKey(t.dir.settingsFile(), section, key, value));
    }
    void setIni(const QByteArray& drawKey, const QByteArray& value) { setIni(Gbk(u"抽奖"), drawKey, value); }
    void setItem(int item, const char16_t* key, const QByteArray& value)
    {
        setIni(Gbk(u"项目") + QByteArray::number(item - 1), Gbk(key), value);
    }
    QByteArray ini(int item, const char16_t* key) const
    {
        return IniReadKey(t.dir.settingsFile(), Gbk(u"项目") + QByteArray::number(item - 1), Gbk(key));
    }

    // A register of the given names (remark "备注<name>", photo "<name>.jpg").
    void makeRegister(const QList<QByteArray>& names)
    {
        RecordDb maker;
        QVERIFY(maker.RecordDbCreate(t.dir.databaseFile(), ParticipantRegister::fields()));
        QVERIFY(maker.RecordDbOpen(t.dir.databaseFile()));
        for (const QByteArray& n : names)
            QVERIFY(maker.RecordDbAdd({n, Gbk(u"备注") + n, n + ".jpg"}));
    }
    void makeRegister(int count)
    {
        QList<QByteArray> names;
        for (int i = 1; i <= count; ++i)
            names << Gbk(u"参选人") + QByteArray::number(i);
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

    template <class T> T* get(const char16_t* name) const
    {
        T* c = stage->form().get<T>(QString::fromUtf16(name));
        if (!c)
            qFatal("no component %s", qPrintable(QString::fromUtf16(name)));
        return c;
    }
    LabelEx* label(const char16_t* name) const { return get<LabelEx>(name); }
    Timer* timer(const char16_t* name) const { return get<Timer>(name); }
    bool shown(const char16_t* name) const { return !get<QWidget>(name)->isHidden(); }
    QByteArray boardText() const { return get<EditboxEx>(u"编辑框EX_榜单")->text(); }

    // Start with an item, then roll to Pause and run the reveal ticks until the round ends
    // (or the reveal stops). Returns the winners list caption.
    void startRound(int item)
    {
        stage->itemRadio(item)->setChecked(true);
        switch (item) {
        case 1:
            stage->OnItemRadio1Clicked();
            break;
        case 2:
            stage->OnItemRadio2Clicked();
            break;
        case 3:
            stage->OnItemRadio3Clicked();
            break;
        case 4:
            stage->OnItemRadio4Clicked();
            break;
        default:
            stage->OnItemRadio5Clicked();
            break;
        }
        stage->OnStartClicked();
    }
    void rollAndPause(int ticks = 15)
    {
        for (int i = 0; i < ticks; ++i)
            stage->OnRollTick();
        stage->OnPauseClicked();
    }
    // Reveal ticks until the reveal timer stops; at most maxTicks.
    int revealUntilStopped(int maxTicks = 10000)
    {
        int ticks = 0;
        while (timer(u"时钟2")->period() > 0 && ticks < maxTicks) {
            stage->OnRevealTick();
            ++ticks;
        }
        return ticks;
    }
    void runRound(int item)
    {
        startRound(item);
        rollAndPause();
        revealUntilStopped();
    }
};
