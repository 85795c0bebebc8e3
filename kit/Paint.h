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

// The size a component has in its window's form, kept so its text can grow and shrink with it.
inline constexpr char kFormSizeProperty[] = "formSize";
// How much larger than in its form the component is now (the smaller of the two directions);
// 1 for a component that has no form size.
qreal FormScale(const QWidget* w);
// The component's font at its form scale: text grows with the component when a window is laid
// out larger (a stage at full screen), so it reads the same from the back of a hall.
QFont ScaledFont(const QWidget* w);

// A GBK caption as painted: "\r\n" (or a lone "\r") breaks the line.
QString PaintedText(const QByteArray& gbk);
// Text with a thin dark outline and a soft shadow below-right, so it stays legible on a busy
// picture and on a washed-out projector.
void DrawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color);
// How `text` is painted into `box`: `font`, or smaller down to half its size, so that the text
// fits whole instead of losing lines at the edges. Its own lines are kept while a moderately
// smaller font lets them fit (a name is not broken in two); otherwise they are word-wrapped.
struct FittedText {
    QFont font;
    int flags = 0; // the flags given, with Qt::TextWordWrap where the lines had to wrap
};
FittedText FitText(const QFont& font, QSize box, int flags, const QString& text);
// A one-line caption; when it is wider than its room the font shrinks (to 60 % at most)
// rather than cutting the text off.
void DrawFittedCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color);
// The square the check and radio indicators are drawn in, at the left, vertically centred.
QRectF IndicatorRect(const QWidget* w);
QRect CaptionRect(const QWidget* w, const QRectF& indicator);
bool IsLeftPress(const QMouseEvent* e);
