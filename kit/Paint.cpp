#include "kit/Paint.h"

#include "common/GbkText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

qreal FormScale(const QWidget* w)
{
    const QSize form = w->property(kFormSizeProperty).toSize();
    if (form.isEmpty() || w->size().isEmpty())
        return 1.0;
    return qMin(qreal(w->width()) / form.width(), qreal(w->height()) / form.height());
}

QFont ScaledFont(const QWidget* w)
{
    QFont f = w->font();
    const qreal scale = FormScale(w);
    if (!qFuzzyCompare(scale, 1.0))
        f.setPixelSize(qMax(1, qRound(QFontInfo(f).pixelSize() * scale)));
    return f;
}

QString PaintedText(const QByteArray& gbk)
{
    QString text = GbkToText(gbk);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

void DrawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color)
{
    const int px = QFontInfo(p.font()).pixelSize();
    const int offset = qMax(1, px / 16);
    QColor shadow(50, 0, 0, color.alpha() * 110 / 255);
    p.setPen(shadow);
    p.drawText(r.translated(offset + 1, offset + 1), flags, text);
    shadow.setAlpha(color.alpha() * 190 / 255);
    p.setPen(shadow);
    p.drawText(r.translated(offset, offset), flags, text);
    // The outline: the text in a dark tone around each glyph, thin enough to keep small text open.
    const qreal ring = qMax(0.75, px / 28.0);
    QColor edge(40, 0, 0, color.alpha() * 170 / 255);
    p.setPen(edge);
    for (const QPointF d : {QPointF(-ring, 0), QPointF(ring, 0), QPointF(0, -ring), QPointF(0, ring)})
        p.drawText(QRectF(r).translated(d), flags, text);
    p.setPen(color);
    p.drawText(r, flags, text);
}

namespace {
// The first size from `font`'s down to `least` pixels at which the text fits the box, or the
// font at `least` when none does.
QFont ShrinkToFit(const QFont& font, int least, QSize box, int flags, const QString& text, bool* fits)
{
    QFont f = font;
    for (int px = QFontInfo(font).pixelSize();;) {
        const QRect need = QFontMetrics(f).boundingRect(QRect(QPoint(), box), flags, text);
        *fits = need.width() <= box.width() && need.height() <= box.height();
        if (*fits || px <= least)
            return f;
        px = qMax(least, px - qMax(1, px / 20));
        f.setPixelSize(px);
    }
}
} // namespace

FittedText FitText(const QFont& font, QSize box, int flags, const QString& text)
{
    const int full = QFontInfo(font).pixelSize();
    bool fits = false;
    const int unwrapped = flags & ~Qt::TextWordWrap;
    const QFont whole = ShrinkToFit(font, qMax(6, full * 55 / 100), box, unwrapped, text, &fits);
    if (fits)
        return {whole, unwrapped};
    return {ShrinkToFit(font, qMax(6, full / 2), box, unwrapped | Qt::TextWordWrap, text, &fits),
            unwrapped | Qt::TextWordWrap};
}

void DrawFittedCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color)
{
    int needed = 0;
    const QFontMetrics fm(p.font());
    for (const QString& line : text.split(u'\n'))
        needed = qMax(needed, fm.horizontalAdvance(line));
    if (needed > r.width() && r.width() > 0) {
        QFont f = p.font();
        const int px = QFontInfo(f).pixelSize();
        f.setPixelSize(qMax(px * 6 / 10, px * r.width() / needed));
        p.setFont(f);
    }
    DrawShadowedText(p, r, Qt::AlignLeft | Qt::AlignVCenter, text, color);
}

QRectF IndicatorRect(const QWidget* w)
{
    const int fontPx = QFontInfo(ScaledFont(w)).pixelSize();
    const qreal scale = FormScale(w);
    const qreal side = qBound(12 * scale, qreal(qMin(w->height() - 4, fontPx * 85 / 100)), 28 * scale);
    return {2.0, (w->height() - side) / 2.0, side, side};
}

QRect CaptionRect(const QWidget* w, const QRectF& indicator)
{
    const int left = int(indicator.right()) + qMax(5, int(indicator.width() / 4));
    return {left, 0, w->width() - left, w->height()};
}

bool IsLeftPress(const QMouseEvent* e) { return e->button() == Qt::LeftButton; }
