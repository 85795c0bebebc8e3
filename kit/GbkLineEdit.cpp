/*
 * Keeps a QLineEdit's text within a GBK byte budget. Every textChanged runs keepWithinLimit, which
 * cuts the bytes with gbkCut and puts the shorter text back. Each paint draws the used/max counter
 * in the right margin the constructor reserves.
 */
#include "kit/GbkLineEdit.h"

#include "common/GbkText.h"

#include <QPainter>

GbkLineEdit::GbkLineEdit(int maxBytes, QWidget* parent) : QLineEdit(parent), maxBytes_(maxBytes)
{
    // Room for a two-digit counter plus 8 pixels of padding.
    const int counterWidth = fontMetrics().horizontalAdvance(QStringLiteral("00/00")) + 8;
    setTextMargins(0, 0, counterWidth, 0);
    connect(this, &QLineEdit::textChanged, this, &GbkLineEdit::keepWithinLimit);
}

int GbkLineEdit::usedBytes() const { return int(textToGbk(text()).size()); }

void GbkLineEdit::keepWithinLimit()
{
    const QByteArray gbk = textToGbk(text());
    if (gbk.size() > maxBytes_) {
        const int cursor = cursorPosition();
        const QString kept = gbkToText(gbkCut(gbk, maxBytes_));
        // setText emits textChanged again; that pass finds the text within the limit and only
        // repaints.
        setText(kept);
        setCursorPosition(qMin(cursor, int(kept.size())));
    }
    update();
}

void GbkLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int used = usedBytes();
    // Red once the field is full, brown otherwise.
    p.setPen(used >= maxBytes_ ? QColor(200, 30, 30) : QColor(120, 90, 60));
    const QRect r = rect().adjusted(0, 0, -4, 0);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1/%2").arg(used).arg(maxBytes_));
}
