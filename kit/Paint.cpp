#include "kit/Paint.h"

#include "common/GbkText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

qreal formScale(const QWidget* w)
{
    const QSize form = w->property(kFormSizeProperty).toSize();
    if (form.isEmpty() || w->size().isEmpty())
        return 1.0;
    return qMin(qreal(w->width()) / form.width(), qreal(w->height()) / form.height());
}

QFont scaledFont(const QWidget* w)
{
    QFont f = w->font();
    const qreal scale = formScale(w);
    if (!qFuzzyCompare(scale, 1.0))
        f.setPixelSize(qMax(1, qRound(QFontInfo(f).pixelSize() * scale)));
    return f;
}

QString paintedText(const QByteArray& gbk)
{
    QString text = gbkToText(gbk);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

void drawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color)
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
QFont shrinkToFit(const QFont& font, int least, QSize box, int flags, const QString& text, bool* fits)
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

FittedText fitText(const QFont& font, QSize box, int flags, const QString& text)
{
    const int full = QFontInfo(font).pixelSize();
    bool fits = false;
    const int unwrapped = flags & ~Qt::TextWordWrap;
    const QFont whole = shrinkToFit(font, qMax(6, full * 55 / 100), box, unwrapped, text, &fits);
    if (fits)
        return {whole, unwrapped};
    return {shrinkToFit(font, qMax(6, full / 2), box, unwrapped | Qt::TextWordWrap, text, &fits),
            unwrapped | Qt::TextWordWrap};
}

QFont fitOneLine(const QFont& font, QSize box, const QString& text)
{
    const int flags = Qt::AlignCenter;
    const auto need = [&box, flags, &text](const QFont& f) {
        return QFontMetrics(f).boundingRect(QRect(QPoint(), box), flags, text).size();
    };
    const int full = QFontInfo(font).pixelSize();
    const QSize atFull = need(font);
    if (atFull.width() <= box.width() && atFull.height() <= box.height())
        return font;
    // Text width grows with the font about in step: start just above the size that should fit.
    const int guess = atFull.width() > box.width() ? full * box.width() / atFull.width() + 1 : full;
    QFont f = font;
    for (int px = qMin(full - 1, guess); px > 1; --px) {
        f.setPixelSize(px);
        const QSize n = need(f);
        if (n.width() <= box.width() && n.height() <= box.height())
            return f;
    }
    f.setPixelSize(1);
    return f;
}

namespace {
// A list's text in its parts, blank lines left out.
struct ListParts {
    QString title;
    QStringList entries;
    QString closing;
    bool blankLines = false; // the text separates its lines with blank ones
};

ListParts splitList(const QString& text)
{
    ListParts parts;
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            parts.blankLines = parts.blankLines || !lines.isEmpty();
        else
            lines << line;
    }
    if (!lines.isEmpty())
        parts.title = lines.takeFirst().trimmed();
    if (!lines.isEmpty() && lines.last().front().isSpace())
        parts.closing = lines.takeLast().trimmed();
    for (const QString& line : std::as_const(lines))
        parts.entries << line.trimmed();
    return parts;
}

// A line's width as painted, which can be a pixel more than its advance.
int lineWidth(const QFontMetrics& fm, const QString& line)
{
    return fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, line).width();
}

// What a list's arrangement needs of its font.
struct ListMetrics {
    QFont font;
    int line = 0;      // one line's height
    int columnGap = 0; // between two columns
    int widest = 0;    // the widest entry
    int common = 0;    // the widest entry that is not a long one
    int titleHeight = 0, closingHeight = 0;
};

constexpr int kWrapped = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
// An entry over one and a half times as wide as the middle one is a long one, such as a rare long
// name among short ones; it may shrink on its own, to this percentage of the list's size.
constexpr int kLeastEntryPercent = 60;

ListMetrics measureList(const ListParts& parts, const QFont& font, int width)
{
    const QFontMetrics fm(font);
    const auto wrappedHeight = [&](const QString& text) {
        return text.isEmpty() ? 0 : fm.boundingRect(QRect(0, 0, width, 1 << 20), kWrapped, text).height();
    };
    // A line as painted can be a pixel taller than the font's line spacing.
    const int line =
        qMax(fm.lineSpacing(), fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, u"国"_s).height());
    ListMetrics m{font,
                  line,
                  qMax(4, QFontInfo(font).pixelSize() / 2),
                  0,
                  0,
                  wrappedHeight(parts.title),
                  wrappedHeight(parts.closing)};
    QList<int> widths;
    for (const QString& entry : parts.entries)
        widths << lineWidth(fm, entry);
    std::sort(widths.begin(), widths.end());
    if (!widths.isEmpty()) {
        const int middle = widths[widths.size() / 2];
        m.widest = widths.last();
        for (const int w : std::as_const(widths))
            if (2 * w <= 3 * middle)
                m.common = w;
    }
    return m;
}

int widthOfColumn(const ListMetrics& m, int width, int columns)
{
    return (width - (columns - 1) * m.columnGap) / columns;
}

// Whether the entries fit a column: all but the long ones whole, and those shrunk on their own as
// far as allowed.
bool entriesFit(const ListMetrics& m, int columnWidth)
{
    return m.common <= columnWidth && m.widest * kLeastEntryPercent <= columnWidth * 100;
}

// The list's height with blank lines or without, in the given columns.
int listHeight(const ListParts& parts, const ListMetrics& m, bool blankLines, int columns)
{
    const int gap = blankLines ? m.line : 0;
    const int n = int(parts.entries.size());
    const int rows = (n + columns - 1) / columns;
    return m.titleHeight + (n > 0 ? gap + rows * m.line + (rows - 1) * gap : 0) +
           (parts.closing.isEmpty() ? 0 : gap + m.closingHeight);
}

ListLayout arrangeList(const ListParts& parts, const ListMetrics& m, int width, bool blankLines, int columns)
{
    ListLayout layout{m.font, blankLines, columns, {}};
    const QFontMetrics fm(m.font);
    const int gap = blankLines ? m.line : 0;
    const int n = int(parts.entries.size());
    const int rows = (n + columns - 1) / columns;
    const int columnWidth = widthOfColumn(m, width, columns);
    int y = 0;
    if (!parts.title.isEmpty()) {
        layout.pieces.append({QRect(0, y, width, m.titleHeight), kWrapped, parts.title, m.font});
        y += m.titleHeight + gap;
    }
    for (int i = 0; i < n; ++i) {
        const int column = i / rows, row = i % rows;
        const QRect cell(column * (columnWidth + m.columnGap), y + row * (m.line + gap), columnWidth, m.line);
        const QString& entry = parts.entries[i];
        const QFont font =
            lineWidth(fm, entry) <= columnWidth ? m.font : fitOneLine(m.font, cell.size(), entry);
        layout.pieces.append({cell, Qt::AlignHCenter | Qt::AlignVCenter, entry, font});
    }
    if (n > 0)
        y += rows * m.line + rows * gap;
    if (!parts.closing.isEmpty())
        layout.pieces.append({QRect(0, y, width, m.closingHeight), kWrapped, parts.closing, m.font});
    return layout;
}
} // namespace

ListLayout layOutList(const QFont& font, QSize box, const QString& text)
{
    const ListParts parts = splitList(text);
    const int width = box.width();
    const int columnsAtMost = int(qMax<qsizetype>(1, parts.entries.size()));
    const int full = QFontInfo(font).pixelSize();
    const int least = qMin(full, 6);
    QFont f = font;
    ListMetrics m;
    for (int px = full;; px = qMax(least, px - qMax(1, px / 20))) {
        f.setPixelSize(px);
        m = measureList(parts, f, width);
        if (parts.blankLines && entriesFit(m, width) && listHeight(parts, m, true, 1) <= box.height())
            return arrangeList(parts, m, width, true, 1);
        for (int columns = 1; columns <= columnsAtMost && entriesFit(m, widthOfColumn(m, width, columns));
             ++columns) {
            if (listHeight(parts, m, false, columns) <= box.height())
                return arrangeList(parts, m, width, false, columns);
        }
        if (px == least)
            break;
    }
    // Nothing fits even at the least size: as many columns as the widest entry allows.
    int columns = 1;
    while (columns < columnsAtMost && entriesFit(m, widthOfColumn(m, width, columns + 1)))
        ++columns;
    return arrangeList(parts, m, width, false, columns);
}

QFont fitCaptions(const QFont& font, int width, const QStringList& captions)
{
    const QFontMetrics fm(font);
    int needed = 0;
    for (const QString& caption : captions)
        for (const QString& line : caption.split(u'\n'))
            needed = qMax(needed, fm.horizontalAdvance(line));
    if (needed <= width || width <= 0)
        return font;
    QFont f = font;
    const int px = QFontInfo(f).pixelSize();
    f.setPixelSize(qMax(px * 6 / 10, px * width / needed));
    return f;
}

void drawCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color)
{
    drawShadowedText(p, r, Qt::AlignLeft | Qt::AlignVCenter, text, color);
}

int messageTextWidth(const QFont& font, const QString& text, int most)
{
    constexpr int kLineEms = 18;
    const int wrapAt = qMax(1, qMin(most, kLineEms * QFontInfo(font).pixelSize()));
    return QFontMetrics(font).boundingRect(QRect(0, 0, wrapAt, 1 << 20), Qt::TextWordWrap, text).width();
}

QRectF indicatorRect(const QWidget* w)
{
    const int fontPx = QFontInfo(scaledFont(w)).pixelSize();
    const qreal scale = formScale(w);
    const qreal side = qBound(12 * scale, qreal(qMin(w->height() - 4, fontPx * 85 / 100)), 28 * scale);
    return {2.0, (w->height() - side) / 2.0, side, side};
}

QRect captionRect(const QWidget* w, const QRectF& indicator)
{
    const int left = int(indicator.right()) + qMax(5, int(indicator.width() / 4));
    return {left, 0, w->width() - left, w->height()};
}

bool isLeftPress(const QMouseEvent* e) { return e->button() == Qt::LeftButton; }
