#pragma once

#include <QObject>
#include <QTimer>

// A window timer. Period 0 stops it; writing the period it already has changes nothing;
// a new positive period (re)starts it; reading gives the value last written.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    int period() const { return period_; }
    // Writing 0 or less stops it.
    void setPeriod(int ms);
signals:
    void tick();

private:
    QTimer timer_{this};
    int period_ = 0;
};
