/*
 * Paints a checkable QAbstractButton by hand: a rounded indicator box, a tick when it is checked,
 * and the caption beside it in a font fitted to the caption rectangle's width. QAbstractButton
 * does the toggling on click or Space; this code only keeps the caption and paints the state it
 * reads back through isChecked().
 */
#include "kit/ChoiceboxEx.h"

#include "kit/Paint.h"

#include <QPainter>
#include <QPainterPath>

ChoiceboxEx::ChoiceboxEx(QWidget* parent) : QAbstractButton(parent)
{
    // Checkable, so QAbstractButton flips the state on each click and paintEvent only has to read
    // isChecked().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached only by Tab, so a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ChoiceboxEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = paintedText(gbk);
    // Not the box's text: an "&" in a prize's name must not become a shortcut.
    setAccessibleName(shownText_);
    update();
}

void ChoiceboxEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    // Dims the whole drawing, box, tick and caption, on top of the grey colours.
    if (!enabled)
        p.setOpacity(0.55);
    const QColor accent = enabled ? kGold : kGreyed;
    const QRectF box = indicatorRect(this);
    const qreal side = box.width();

    p.setPen(QPen(accent, qMax(1.4, side / 12)));
    p.setBrush(kIndicatorFill);
    p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), side / 5, side / 5);
    if (isChecked()) {
        QPainterPath tick;
        // The tick's points are fractions of the side, so it scales with the box: at side 20 they
        // fall at (4.4, 10.4), (8.6, 14.6) and (16, 5.6) from the box's top-left.
        tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.73);
        tick.lineTo(box.left() + side * 0.80, box.top() + side * 0.28);
        p.setPen(QPen(accent, qMax(2.0, side * 0.15), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    const QRect caption = captionRect(this, box);
    // The font is fitted for this caption alone.
    p.setFont(fitCaptions(scaledFont(this), caption.width(), {shownText_}));
    drawCaption(p, caption, shownText_, enabled ? kCream : kGreyed);
}
