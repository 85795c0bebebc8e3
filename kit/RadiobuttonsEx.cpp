#include "kit/RadiobuttonsEx.h"

#include "kit/Paint.h"

#include <QButtonGroup>
#include <QFontInfo>
#include <QPainter>

RadiobuttonsEx::RadiobuttonsEx(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Also what makes it a radio, not a check box, to accessibility.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void RadiobuttonsEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = paintedText(gbk);
    // Not the radio's text: an "&" in an item's name must not become a shortcut.
    setAccessibleName(shownText_);
    // The group's captions share one size.
    if (const QButtonGroup* g = group()) {
        for (QAbstractButton* member : g->buttons())
            member->update();
    } else {
        update();
    }
}

QFont RadiobuttonsEx::fittedAlone() const
{
    return fitCaptions(scaledFont(this), captionRect(this, indicatorRect(this)).width(), {shownText_});
}

QFont RadiobuttonsEx::captionFont() const
{
    // Radios of one group can differ in width: each caption is fitted to its own room, and the
    // group takes the smallest of those sizes.
    QFont font = fittedAlone();
    int px = QFontInfo(font).pixelSize();
    if (const QButtonGroup* g = group())
        for (const QAbstractButton* member : g->buttons())
            if (const auto* radio = qobject_cast<const RadiobuttonsEx*>(member))
                px = qMin(px, QFontInfo(radio->fittedAlone()).pixelSize());
    font.setPixelSize(px);
    return font;
}

void RadiobuttonsEx::setChecked(bool on)
{
    QButtonGroup* g = group();
    const bool exclusive = g ? g->exclusive() : autoExclusive();
    if (on || !exclusive || !isChecked()) {
        QAbstractButton::setChecked(on);
        return;
    }
    // Qt refuses to uncheck the checked radio of an exclusive set: it is none for this call.
    const auto setExclusive = [this, g](bool e) { g ? g->setExclusive(e) : setAutoExclusive(e); };
    setExclusive(false);
    QAbstractButton::setChecked(false);
    setExclusive(true);
}

void RadiobuttonsEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    if (!enabled)
        p.setOpacity(0.5);
    const QColor accent = enabled ? kGold : kGreyed;
    const QRectF box = indicatorRect(this);
    const qreal side = box.width();

    p.setPen(QPen(accent, qMax(1.4, side / 11)));
    p.setBrush(kIndicatorFill);
    p.drawEllipse(box.adjusted(0.8, 0.8, -0.8, -0.8));
    if (isChecked()) {
        const QRectF dot = box.adjusted(side * 0.27, side * 0.27, -side * 0.27, -side * 0.27);
        QRadialGradient g(dot.center(), dot.width() / 2,
                          dot.topLeft() + QPointF(dot.width() / 3, dot.height() / 3));
        g.setColorAt(0, accent.lighter(125));
        g.setColorAt(1, accent.darker(115));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(dot);
    }
    p.setFont(captionFont());
    drawCaption(p, captionRect(this, box), shownText_, enabled ? kCream : kGreyed);
}
