#pragma once

#include "common/PrizeItem.h"
#include "draw/UnsavedDraws.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

// The stage's child windows as recorded once after creation, with their proportions, so
// every size change can put them back in proportion.
struct ChildLayout {
    struct Rect {
        qint32 left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Ratio {
        double x = 0, y = 0, width = 0, height = 0;
    };
    qint32 count = 0;
    QList<QPointer<QWidget>> windows; // topmost first at capture
    QList<Rect> rects;                // screen coordinates at capture
    QList<Ratio> ratios;              // fractions of the stage's outer size
};

// Everything the draw stage shares. It outlives any one stage window: a stage loaded again
// works on the same state.
struct StageState {
    PrizeItems prizeItems{};
    qint16 selectedItem = 0; // 1..5, 0 = none chosen
    qint16 noRepeatMode = 0; // NoRepeatMode, 0 until a reload finds one
    qint16 displayMode = 0;  // DisplayMode, 0 until a reload finds one
    qint16 revealCountdown = 0;
    qint32 roundCounter = 0;  // rolling ticks since Start, then winners of the running round
    qint16 lastRoundItem = 0; // item of the last round that ended with its quota not reached
    qint32 tuneToggle = 0;    // 0 or 1
    qint16 marqueeState = 0;
    ChildLayout childLayout;
    // The winners board and the round's winners list as bytes; 编辑框EX_榜单 and 标签EX_中奖名单
    // only show them, and the board is written to its file as it is here.
    QByteArray board;
    QByteArray roundWinners;
    QByteArray lastWinner; // the latest winner of the running round
    UnsavedDraws unsaved;
};

// A fresh state: five zeroed prize items, an empty layout, every variable 0.
StageState InitGlobals();
