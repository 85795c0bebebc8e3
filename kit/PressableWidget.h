#pragma once

#include <QWidget>

// A component that reports a press of its left button (a label or a picture the operator clicks);
// any other press goes on to the widget under it.
class PressableWidget : public QWidget {
    Q_OBJECT
public:
    explicit PressableWidget(QWidget* parent = nullptr) : QWidget(parent) {}

signals:
    void leftButtonDown();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
