/*
 * Paints a GBK caption as shadowed, outlined text, converted once to shownText_ in setCaption.
 * Layout is lazy. Any change of caption, alignment, layout, margins, size, font or enabled state
 * goes through textChanged, which only marks the fit stale. The next paint fits the text to
 * textRect() and records its ink rectangle. While shifted, the text is cached in a pixmap drawn at
 * an offset, so setTextShift repaints only the old and new ink strips.
 */
#include "kit/LabelEx.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

LabelEx::LabelEx(QWidget* parent) : PressableWidget(parent) {}

void LabelEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = paintedText(gbk);
    textChanged();
}

void LabelEx::setAlignment(Qt::Alignment a)
{
    align_ = a;
    textChanged();
}

void LabelEx::setTextLayout(TextLayout layout)
{
    layout_ = layout;
    textChanged();
}

void LabelEx::setOpacity(int opacity)
{
    // Out-of-range values are clamped, 300 becoming 255; the layout stays valid, so only a repaint
    // is needed.
    opacity_ = qBound(0, opacity, 255);
    update();
}

void LabelEx::setTextMargins(const QMargins& m)
{
    margins_ = m;
    textChanged();
}

void LabelEx::textChanged()
{
    fitValid_ = false;
    textImage_ = QPixmap();
    update();
}

void LabelEx::setTextShift(qreal dx)
{
    // Adding 1 to both sides keeps the fuzzy compare meaningful when either shift is zero.
    if (qFuzzyCompare(dx + 1, shift_ + 1))
        return;
    // Only the strip the text covers, where it was and where it goes.
    const QRect before = inkRect_.translated(qFloor(shift_), 0).adjusted(0, 0, 1, 0);
    shift_ = dx;
    // While the fit is stale, inkRect_ may describe old text, so the whole label is repainted.
    if (fitValid_)
        update(before | inkRect_.translated(qFloor(shift_), 0).adjusted(0, 0, 1, 0));
    else
        update();
}

QRect LabelEx::textRect() const
{
    QRect r = rect();
    // A label with y 80 and height 40 in a window 100 high keeps rows 0 to 19.
    if (const QWidget* window = parentWidget(); window && y() + height() > window->height())
        r.setBottom(window->height() - y() - 1);
    const qreal scale = formScale(this);
    // Margins are form pixels: a left margin of 10 at scale 1.5 becomes 15.
    return r.marginsRemoved(QMargins(qRound(margins_.left() * scale), qRound(margins_.top() * scale),
                                     qRound(margins_.right() * scale), qRound(margins_.bottom() * scale)));
}

void LabelEx::layOutText(const QRect& box)
{
    QRect ink;
    switch (layout_) {
    case TextLayout::Fitted:
    case TextLayout::OneLine:
        // fitText tries the text unwrapped first and wraps only if that fails; OneLine keeps the
        // alignment flags as they are.
        fitted_ = layout_ == TextLayout::Fitted
                      ? fitText(scaledFont(this), box.size(), int(align_) | Qt::TextWordWrap, shownText_)
                      : FittedText{fitOneLine(scaledFont(this), box.size(), shownText_), int(align_)};
        ink = QFontMetrics(fitted_.font).boundingRect(box, fitted_.flags, shownText_);
        break;
    case TextLayout::List:
        list_ = layOutList(scaledFont(this), box.size(), shownText_);
        for (const ListLayout::Piece& piece : std::as_const(list_.pieces))
            ink |= piece.rect.translated(box.topLeft());
        break;
    }
    // With the outline and the shadow around the glyphs.
    const int edge = QFontInfo(layout_ == TextLayout::List ? list_.font : fitted_.font).pixelSize() / 8 + 3;
    inkRect_ = ink.adjusted(-edge, -edge, edge, edge);
    paintRect_ = box;
    fitValid_ = true;
    textImage_ = QPixmap();
}

void LabelEx::paintText(QPainter& p, const QRect& box) const
{
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = isEnabled() ? kGold : kGreyed;
    if (layout_ == TextLayout::List) {
        for (const ListLayout::Piece& piece : list_.pieces) {
            p.setFont(piece.font);
            drawShadowedText(p, piece.rect.translated(box.topLeft()), piece.flags, piece.text, color);
        }
        return;
    }
    p.setFont(fitted_.font);
    drawShadowedText(p, box, fitted_.flags, shownText_, color);
}

void LabelEx::paintEvent(QPaintEvent*)
{
    // Nothing is laid out or painted for empty text or full transparency.
    if (shownText_.isEmpty() || opacity_ == 0)
        return;
    const QRect box = textRect();
    // The box can change without a resize of the label, when its window's height changes, so it is
    // compared with the box last fitted.
    if (!fitValid_ || box != paintRect_)
        layOutText(box);
    QPainter p(this);
    p.setOpacity(opacity_ / 255.0);
    // Once a pixmap is cached it is reused, even after the shift returns to 0, until textChanged
    // clears it.
    if (shift_ == 0 && textImage_.isNull()) {
        paintText(p, box);
        return;
    }
    // A gliding text is drawn once and then only moved: the frames of a glide cost a copy each.
    if (textImage_.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels and given the ratio, so cached text stays sharp on
        // high-density screens.
        textImage_ = QPixmap(size() * ratio);
        textImage_.setDevicePixelRatio(ratio);
        textImage_.fill(Qt::transparent);
        QPainter painter(&textImage_);
        paintText(painter, box);
    }
    p.drawPixmap(QPointF(shift_, 0), textImage_);
}

void LabelEx::resizeEvent(QResizeEvent*) { textChanged(); }

void LabelEx::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        textChanged();
    QWidget::changeEvent(e);
}

void LabelEx::enterEvent(QEnterEvent*) { emit mouseEntered(); }

void LabelEx::leaveEvent(QEvent*) { emit mouseLeft(); }
