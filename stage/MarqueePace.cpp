/*
 * Counts marquee steps by elapsed time: the steps due are the whole periods since start less those
 * already taken.
 */
#include "stage/MarqueePace.h"

void MarqueePace::start(qint64 nowMs)
{
    originMs_ = nowMs;
    taken_ = 0;
}

int MarqueePace::takeDueSteps(qint64 nowMs)
{
    // With a period of 200, 650 ms since start and 1 step taken, due is 3 and 2 steps are
    // returned.
    const qint64 due = (nowMs - originMs_) / periodMs_;
    const qint64 steps = qMax<qint64>(0, due - taken_);
    taken_ += steps;
    return int(steps);
}

qreal MarqueePace::glide(qint64 nowMs, qreal stepPx) const
{
    const qint64 sinceStep = nowMs - (originMs_ + taken_ * periodMs_);
    return qBound(0.0, stepPx * (1.0 - qreal(sinceStep) / periodMs_), stepPx);
}
