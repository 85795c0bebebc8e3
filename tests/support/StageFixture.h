#pragma once

#include "assets/Media.h"
#include "common/Participant.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/Timer.h"
#include "kit/WindowLoader.h"
#include "platform/FileIo.h"
#include "platform/Random.h"
#include "stage/StageWindow.h"
#include "tests/support/EventFixture.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QPointer>

#include <memory>

// A stage over a program directory of its own, with recorded sound, scripted boxes and a
// seeded random source.
struct StageFixture : EventFixture {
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
    // The state of a program that has just started, before its stage is loaded.
    void forgetState()
    {
        ctx.state = InitGlobals();
        draw() = DrawState{};
    }
    DrawState& draw() { return ctx.session.drawState(); }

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
