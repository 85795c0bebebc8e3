#pragma once

#include "kit/Paint.h"
#include "kit/PressableWidget.h"

#include <QByteArray>
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QWidget>

// A transparent label: its caption painted with an outline and a shadow, fitted to its room.
class LabelEx : public PressableWidget {
    Q_OBJECT
public:
    // Fitted: the text word-wraps and is painted smaller, down to half its size, to fit whole.
    // OneLine: its lines never wrap and shrink as far as they must (a name). List: a title,
    // entries and a closing remark, all shown at once (layOutList).
    enum class TextLayout { Fitted, OneLine, List };

    explicit LabelEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    Qt::Alignment alignment() const { return align_; }
    // Centred by default. The part of the label below its window's bottom edge is not used, so
    // no line is painted where it cannot be seen.
    void setAlignment(Qt::Alignment a);
    TextLayout textLayout() const { return layout_; }
    void setTextLayout(TextLayout layout);
    // Room kept free inside the label's edges (in form pixels, scaled with the label), for text
    // that must stay clear of its neighbours.
    QMargins textMargins() const { return margins_; }
    void setTextMargins(const QMargins& m);
    // Paints the text this many pixels right of its place: a label that moves in steps can glide
    // between them.
    qreal textShift() const { return shift_; }
    void setTextShift(qreal dx);
    // 0 (invisible) to 255 (opaque).
    int opacity() const { return opacity_; }
    void setOpacity(int opacity);
signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QRect textRect() const;
    void textChanged();
    void layOutText(const QRect& box);
    void paintText(QPainter& p, const QRect& box) const;

    QByteArray caption_;
    QString shownText_;
    Qt::Alignment align_ = Qt::AlignCenter;
    QMargins margins_;
    qreal shift_ = 0;
    QRect paintRect_; // textRect() the text was fitted for
    int opacity_ = 255;
    TextLayout layout_ = TextLayout::Fitted;
    FittedText fitted_; // the scaled font, made smaller where the text would not fit
    ListLayout list_;   // the same for a list
    bool fitValid_ = false;
    QRect inkRect_;     // where the fitted text paints, outline and shadow included
    QPixmap textImage_; // the text as painted, kept while it glides
};
