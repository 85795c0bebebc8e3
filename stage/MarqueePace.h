#pragma once

#include <QtGlobal>

// Keeps the slogan marquee on time. Its steps fall due by the time passed since it started, not
// by the timer ticks that arrived (a loaded machine delivers them late, and a marquee counted in
// ticks slows down); between two steps the text glides by the share of the step's time passed.
class MarqueePace {
public:
    explicit MarqueePace(int periodMs) : periodMs_(periodMs) {}

    // The first step falls due one period after nowMs.
    void start(qint64 nowMs);
    // How many steps are due at nowMs and not yet taken; they count as taken from now on.
    int takeDueSteps(qint64 nowMs);
    // How far the text stands behind the latest step taken at nowMs: stepPx right when the step
    // fell due, 0 when the next one does.
    qreal glide(qint64 nowMs, qreal stepPx) const;

private:
    int periodMs_;
    qint64 originMs_ = 0;
    qint64 taken_ = 0;
};
