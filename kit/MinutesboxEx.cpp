/*
 * Paints a group box whose panel starts half a caption height down, so the caption's dark rounded
 * tab, placed 14 pixels from the left, sits across the panel's top edge. The caption is converted
 * once in setCaption; an empty caption leaves only the panel.
 */
#include "kit/MinutesboxEx.h"

#include "kit/Paint.h"

#include <QFontMetrics>
#include <QPainter>

MinutesboxEx::MinutesboxEx(QWidget* parent) : QWidget(parent) {}

void MinutesboxEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = paintedText(gbk);
    update();
}

void MinutesboxEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int captionHeight = QFontMetrics(font()).height();
    const QRectF panel = QRectF(rect()).adjusted(1, captionHeight / 2.0, -1, -1);
    p.setPen(QPen(QColor(255, 214, 96, 170), 1.4));
    p.setBrush(QColor(60, 0, 0, 120));
    p.drawRoundedRect(panel, 10, 10);
    if (shownText_.isEmpty())
        return;
    // The tab is the text plus 12 pixels, but never wider than the box less 28: at most 172 in a
    // 200-pixel box.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(shownText_) + 12;
    const QRect captionRect(14, 0, qMin(textWidth, width() - 28), captionHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 0, 0, 230));
    p.drawRoundedRect(captionRect, 6, 6);
    drawShadowedText(p, captionRect, Qt::AlignCenter, shownText_, kGold);
}
