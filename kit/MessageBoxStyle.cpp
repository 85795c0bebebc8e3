/*
 * Overrides two style hooks for message boxes. The icon-size metric returns the size given at
 * construction. The information, warning, critical and question icons are drawn by badge at that
 * size; every other request goes to QProxyStyle. badge paints a disc shaded with a radial
 * gradient, or a triangle for a warning, outlined in cream, with a bold glyph centred in it.
 */
#include "kit/MessageBoxStyle.h"

#include "kit/Paint.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// A round badge, or a triangle for a warning, with a glyph in its middle.
QPixmap badge(int side, QStyle::StandardPixmap kind)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A 4% inset on each side keeps the outline pen inside the pixmap.
    const QRectF r(side * 0.04, side * 0.04, side * 0.92, side * 0.92);
    const bool stop = kind == QStyle::SP_MessageBoxCritical;
    // The light spot sits up and left of the centre.
    QRadialGradient fill(r.center() - QPointF(side * 0.15, side * 0.15), side * 0.7);
    fill.setColorAt(0, stop ? QColor(255, 120, 100) : kGold.lighter(115));
    fill.setColorAt(1, stop ? QColor(190, 20, 20) : kGold.darker(125));
    // The outline is at least 1.5 pixels wide; a 48-pixel badge gets 2.
    p.setPen(QPen(kCream, qMax(1.5, side / 24.0)));
    p.setBrush(fill);
    QRectF glyphBox = r;
    if (kind == QStyle::SP_MessageBoxWarning) {
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.top());
        triangle.lineTo(r.right(), r.bottom());
        triangle.lineTo(r.left(), r.bottom());
        triangle.closeSubpath();
        p.drawPath(triangle);
        // The glyph box starts a quarter of the way down, so the "!" sits in the wider lower part
        // of the triangle.
        glyphBox.setTop(r.top() + r.height() * 0.25);
    } else {
        p.drawEllipse(r);
    }
    QString glyph = u"i"_s;
    if (kind == QStyle::SP_MessageBoxCritical)
        glyph = u"×"_s;
    else if (kind == QStyle::SP_MessageBoxQuestion)
        glyph = u"?"_s;
    else if (kind == QStyle::SP_MessageBoxWarning)
        glyph = u"!"_s;
    QFont font(u"Noto Sans CJK SC"_s);
    font.setBold(true);
    // At side 48 the glyph box is about 44 pixels high, giving a 27-pixel glyph.
    font.setPixelSize(int(glyphBox.height() * 0.62));
    p.setFont(font);
    p.setPen(stop ? kCream : QColor(110, 10, 0));
    p.drawText(glyphBox, Qt::AlignCenter, glyph);
    return pm;
}

} // namespace

MessageBoxStyle::MessageBoxStyle(int iconSize) : iconSize_(iconSize) {}

int MessageBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_MessageBoxIconSize)
        return iconSize_;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QIcon MessageBoxStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                    const QWidget* widget) const
{
    switch (icon) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion:
        // A new pixmap is painted on every call.
        return QIcon(badge(iconSize_, icon));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
