#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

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
qreal formScale(const QWidget* w);
// The component's font at its form scale: text grows with the component when a window is laid
// out larger (a stage at full screen), so it reads the same from the back of a hall.
QFont scaledFont(const QWidget* w);

// A GBK caption as painted: "\r\n" (or a lone "\r") breaks the line.
QString paintedText(const QByteArray& gbk);
// Text with a thin dark outline and a soft shadow below-right, so it stays legible on a busy
// picture and on a washed-out projector.
void drawShadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& color);
// How `text` is painted into `box`: `font`, or smaller down to half its size, so that the text
// fits whole instead of losing lines at the edges. Its own lines are kept while a moderately
// smaller font lets them fit (a name is not broken in two); otherwise they are word-wrapped.
struct FittedText {
    QFont font;
    int flags = 0; // the flags given, with Qt::TextWordWrap where the lines had to wrap
};
FittedText fitText(const QFont& font, QSize box, int flags, const QString& text);
// `font`, or smaller as far as needed (one pixel at a time) for the text's own lines to fit
// `box`; they are never wrapped: a name reads on one line.
QFont fitOneLine(const QFont& font, QSize box, const QString& text);

// How a list is painted into a box of `box`'s size: its first line is a title, the lines after it
// are entries and an indented last line (one that begins with a blank) is a closing remark.
// Everything is shown at once. The text's blank lines between its lines are kept while they fit;
// then they go, then the entries flow into columns (down the first, then the next), and only then
// does the font step down. An entry much wider than most (a rare long name among short ones) is
// painted smaller on its own where it must, to about 60 % of the others at least. The title and the
// closing remark wrap to the box's width instead of making the entries smaller.
struct ListLayout {
    struct Piece {
        QRect rect; // inside the box
        int flags = 0;
        QString text;
        QFont font;
    };
    QFont font;
    bool blankLines = false;
    int columns = 1;
    QList<Piece> pieces; // title, entries in order, closing remark
};
ListLayout layOutList(const QFont& font, QSize box, const QString& text);
// The font for one-line captions in a room `width` wide: `font`, or smaller (to 60 % at most) so
// that the widest of `captions` fits rather than being cut off. Captions fitted together, such as
// those of a group of radios, read at one size.
QFont fitCaptions(const QFont& font, int width, const QStringList& captions);
// A one-line caption in the painter's font, at the left and vertically centred.
void drawCaption(QPainter& p, const QRect& r, const QString& text, const QColor& color);
// The width a message box gives its text: the text wrapped at 18 times its font's size (18
// Chinese characters), so a box over a large window holds the same words a line as over a small
// one; never more than `most`.
int messageTextWidth(const QFont& font, const QString& text, int most);
// The square the check and radio indicators are drawn in, at the left, vertically centred.
QRectF indicatorRect(const QWidget* w);
QRect captionRect(const QWidget* w, const QRectF& indicator);
bool isLeftPress(const QMouseEvent* e);
