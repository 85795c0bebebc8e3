#include "kit/Timer.h"

Timer::Timer(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setPeriod(int ms)
{
    // Rewriting the running period must not restart it, or a handler that writes it on
    // every tick would never let the next tick come.
    if (ms == period_)
        return;
    period_ = ms;
    if (ms <= 0)
        timer_.stop();
    else
        timer_.start(ms);
}
