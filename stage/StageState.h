#pragma once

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

// What the stage shows beside the draw. It outlives any one stage window: a stage loaded again
// works on the same state.
struct StageState {
    qint32 tuneToggle = 0; // 0 or 1: the draw tune of the next Start, and whether the board is shown
    qint16 marqueeState = 0;
    ChildLayout childLayout;
};

// A fresh state: an empty layout, every variable 0.
inline StageState InitGlobals() { return StageState{}; }
