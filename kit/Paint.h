#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QMouseEvent;
class QPainter;
class QWidget;

// What every skinned component paints with.

// The skin's colours: warm gold and cream read well over a red festive background, also
// washed out by a projector.
inline const QColor kGold(255, 214, 96);
inline const QColor kCream(255, 246, 226);
inline const QColor kGreyed(196, 184, 172);
inline const QColor kIndicatorFill(70, 0, 0, 150);

// A GBK caption as painted: "\r\n" (or a lone "\r") breaks the line.
QString PaintedText(const QByteArray& gbk);
// Text with a soft dark shadow below-right, so it stays legible on a busy picture.
void DrawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color);
// The font `text` is painted in: `font`, or smaller down to half its size, so that the
// wrapped text fits `box` whole instead of losing lines at the edges.
QFont FitFont(const QFont& font, QSize box, int flags, const QString& text);
// A one-line caption; when it is wider than its room the font shrinks (to 60 % at most)
// rather than cutting the text off.
void DrawFittedCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color);
// The square the check and radio indicators are drawn in, at the left, vertically centred.
QRectF IndicatorRect(const QWidget* w);
QRect CaptionRect(const QWidget* w, const QRectF& indicator);
bool IsLeftPress(const QMouseEvent* e);
