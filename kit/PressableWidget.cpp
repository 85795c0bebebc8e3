/*
 * Emits leftButtonDown on a left press; any other press is ignored, so it reaches the widget
 * underneath.
 */
#include "kit/PressableWidget.h"

#include "kit/Paint.h"

#include <QMouseEvent>

void PressableWidget::mousePressEvent(QMouseEvent* e)
{
    if (!isLeftPress(e)) {
        e->ignore();
        return;
    }
    emit leftButtonDown();
}
