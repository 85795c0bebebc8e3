#pragma once

#include "common/PrizeItem.h"
#include "draw/UnsavedDraws.h"

#include <QByteArray>

// Where the draw stands: between rounds, rolling from Start to Pause, or revealing from Pause until
// the round has ended or stopped.
enum class DrawPhase { Idle, Rolling, Revealing };

// The event's draws as every handler shares them. All 0 when the program starts; it outlives any
// one stage window.
struct DrawState {
    PrizeItems prizeItems{};
    qint16 selectedItem = 0; // 1..5, 0 = none chosen
    qint16 noRepeatMode = 0; // NoRepeatMode, 0 until a reload finds one
    qint16 displayMode = 0;  // DisplayMode, 0 until a reload finds one
    qint16 revealCountdown = 0;
    qint32 roundCounter = 0;  // rolling ticks since Start, then winners of the running round
    qint16 lastRoundItem = 0; // item of the last round that ended with its quota not reached
    DrawPhase phase = DrawPhase::Idle;
    // The winners board and the round's winners list as bytes; the stage's boxes only show them,
    // and the board is written to its file as it is here.
    QByteArray board;
    QByteArray roundWinners;
    QByteArray lastWinner; // the latest winner of the running round
    UnsavedDraws unsaved;
};
