#include "kit/Paint.h"

#include "common/GbkText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

QString PaintedText(const QByteArray& gbk) {
    QString text = GbkToText(gbk);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

void DrawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color) {
    const int offset = qMax(1, QFontInfo(p.font()).pixelSize() / 16);
    QColor shadow(50, 0, 0, color.alpha() * 110 / 255);
    p.setPen(shadow);
    p.drawText(r.translated(offset + 1, offset + 1), flags, text);
    shadow.setAlpha(color.alpha() * 190 / 255);
    p.setPen(shadow);
    p.drawText(r.translated(offset, offset), flags, text);
    p.setPen(color);
    p.drawText(r, flags, text);
}

QFont FitFont(const QFont& font, QSize box, int flags, const QString& text) {
    QFont f = font;
    const int full = QFontInfo(font).pixelSize();
    const int least = qMax(6, full / 2);
    for (int px = full;;) {
        const QRect need = QFontMetrics(f).boundingRect(QRect(QPoint(), box), flags, text);
        if ((need.width() <= box.width() && need.height() <= box.height()) || px <= least)
            return f;
        px = qMax(least, px - qMax(1, px / 20));
        f.setPixelSize(px);
    }
}

void DrawFittedCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color) {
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

QRectF IndicatorRect(const QWidget* w) {
    const int fontPx = QFontInfo(w->font()).pixelSize();
    const qreal side = qBound(12, qMin(w->height() - 4, fontPx * 85 / 100), 28);
    return {2.0, (w->height() - side) / 2.0, side, side};
}

QRect CaptionRect(const QWidget* w, const QRectF& indicator) {
    const int left = int(indicator.right()) + qMax(5, int(indicator.width() / 4));
    return {left, 0, w->width() - left, w->height()};
}

bool IsLeftPress(const QMouseEvent* e) {
    return e->button() == Qt::LeftButton;
}
