#pragma once

#include "draw/DrawSession.h"
#include "platform/FileIo.h"
#include "platform/Random.h"
#include "tests/support/EventFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <optional>

// The event's draw session over a program directory of its own, with scripted boxes and a seeded
// random source, driven as the stage's handlers drive it; no window.
struct SessionFixture : EventFixture {
    RecordDb db;
    RandomSource random{20261214};
    ScriptedDialogs dialogs;
    DrawSession session{t.dir, db, random, dialogs};
    std::optional<int> rollPeriod; // what the latest Start gave, nothing when refused
    int registerOpenings = 0;

    SessionFixture()
    {
        QObject::connect(&session, &DrawSession::moreParticipantsWanted, &session,
                         [this] { ++registerOpenings; });
    }

    DrawState& draw() { return session.drawState(); }
    QByteArray boardText() const { return session.drawState().board; }

    // The start-up, as the stage's created handler runs it.
    void load() { session.resumeAtStartUp(); }
    // The program ends without a word and starts again on the same directory.
    void startAgain()
    {
        db.RecordDbClose();
        draw() = DrawState{};
        dialogs.shown.clear();
        load();
    }

    // An item chosen, then Start.
    void startRound(int item)
    {
        session.selectItem(item);
        rollPeriod = session.beginDraw();
    }
    void rollAndPause(int ticks = 15)
    {
        for (int i = 0; i < ticks; ++i)
            session.rollTick();
        session.pauseRolling();
    }
    // Reveal ticks until the reveal stops; at most maxTicks.
    int revealUntilStopped(int maxTicks = 10000)
    {
        int ticks = 0;
        while (session.isRevealing() && ticks < maxTicks) {
            session.revealTick();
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
