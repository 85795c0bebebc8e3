#pragma once

#include "kit/Paint.h"

#include <QByteArray>
#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;

// The skinned components the windows are built from. Texts are GBK bytes; they become QString
// only where they are painted or typed. "\r\n" in a caption breaks the line.
// Every component's control name is its objectName; "visible" is !isHidden(), "disabled" is
// !isEnabled().

// A window timer. Period 0 stops it; writing the period it already has changes nothing;
// a new positive period (re)starts it; reading gives the value last written.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    int period() const { return period_; }
    // Writing 0 or less stops it.
    void setPeriod(int ms);
signals:
    void tick();

private:
    QTimer timer_{this};
    int period_ = 0;
};

class LabelEx : public QWidget {
    Q_OBJECT
public:
    // Fitted: the text word-wraps and is painted smaller, down to half its size, to fit whole.
    // OneLine: its lines never wrap and shrink as far as they must (a name). List: a title,
    // entries and a closing remark, all shown at once (LayOutList).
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
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& c);
    // 0 (invisible) to 255 (opaque).
    int opacity() const { return opacity_; }
    void setOpacity(int opacity);
signals:
    void mouseEntered();
    void mouseLeft();
    void leftButtonDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QRect textRect() const;
    void textChanged();
    void fitText(const QRect& box);
    void paintText(QPainter& p, const QRect& box) const;

    QByteArray caption_;
    QString shownText_;
    Qt::Alignment align_ = Qt::AlignCenter;
    QMargins margins_;
    qreal shift_ = 0;
    QRect paintRect_; // textRect() the text was fitted for
    QColor color_;
    int opacity_ = 255;
    TextLayout layout_ = TextLayout::Fitted;
    FittedText fitted_; // the scaled font, made smaller where the text would not fit
    ListLayout list_;   // the same for a list
    bool fitValid_ = false;
    QRect inkRect_;     // where the fitted text paints, outline and shadow included
    QPixmap textImage_; // the text as painted, kept while it glides
};

// A button drawn from four face pictures: normal, hover, pressed, disabled.
class ButtonEx : public QWidget {
    Q_OBJECT
public:
    explicit ButtonEx(QWidget* parent = nullptr);
    // The face pictures' files; each is decoded at the button's size when it is first drawn, so
    // a face never shown costs nothing. Missing faces fall back to the normal one; with no faces
    // at all a plain gold button is drawn.
    void setFaces(const QList<QByteArray>& faceFiles);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
signals:
    // The left button pressed on the button and released over it.
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    const QPixmap& face(int index);
    bool hasFace(int index) const { return index < faceFiles_.size() && !faceFiles_[index].isEmpty(); }

    QList<QByteArray> faceFiles_;
    QList<QPixmap> scaled_; // the faces at the current size, each made when first drawn
    QSize scaledFor_;
    QByteArray caption_;
    QString shownText_;
    bool hover_ = false;
    bool pressed_ = false;
};

// Shows a picture file's bytes, decoded at the component's size. Empty bytes clear it.
// A large photo takes longer to decode than a fast rolling tick lasts, so pictures are decoded
// off the window thread: the bytes are the component's at once, the image follows when ready
// (the one shown before stays until then), and a decode overtaken by newer bytes is dropped.
class PictureEx : public QWidget {
    Q_OBJECT
public:
    explicit PictureEx(QWidget* parent = nullptr);
    ~PictureEx() override;
    QByteArray picture() const { return bytes_; }
    // Empty bytes clear the picture at once.
    void setPicture(const QByteArray& fileBytes);
    // Shows a picture already decoded elsewhere from these bytes; a later size change decodes
    // the bytes again here.
    void setDecoded(const QByteArray& fileBytes, const QImage& image);
    // The decoded picture; null when cleared or unreadable.
    QImage image() const { return image_; }
    bool isDecoding() const;
signals:
    void leftButtonDown();
    void decoded(); // image() now shows the latest bytes

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void startDecode();
    void finishDecode();

    QByteArray bytes_;
    QImage image_;
    QFutureWatcher<QImage>* decoding_;
    quint64 generation_ = 0; // raised by every new picture or size
    quint64 decodingGeneration_ = 0;
    bool pending_ = false; // the image does not show the latest bytes yet
};

// A check box with a caption.
class ChoiceboxEx : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceboxEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    bool isChecked() const { return checked_; }
    // Raises toggled when the state changes.
    void setChecked(bool on);
signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QByteArray caption_;
    QString shownText_;
    bool checked_ = false;
    bool pressed_ = false;
};

// A radio button; radios of one group (RadioGroup) check exclusively.
class RadiobuttonsEx : public QWidget {
    Q_OBJECT
public:
    explicit RadiobuttonsEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    bool isChecked() const { return checked_; }
    // Checking one radio unchecks the others of its group.
    void setChecked(bool on);
    void joinGroup(QList<RadiobuttonsEx*>* group) { group_ = group; }
    // The font the caption is painted with: the radios of a group share the size at which every
    // one of their captions fits, so they read alike.
    QFont captionFont() const;
signals:
    // Raised when the left button is released over the pressed radio, after checking it.
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QByteArray caption_;
    QString shownText_;
    bool checked_ = false;
    bool pressed_ = false;
    QList<RadiobuttonsEx*>* group_ = nullptr;
};

// A text box on a rounded, semi-transparent panel; multi-line by default. Line ends read
// as "\r\n". Keys sent to the box go to its editor, as they do once a click has focused it.
// A long text in a read-only box reaches the editor in pieces while the box is shown; text()
// gives all of it at once all the same.
class EditboxEx : public QWidget {
    Q_OBJECT
public:
    explicit EditboxEx(QWidget* parent = nullptr);
    QByteArray text() const;
    void setText(const QByteArray& gbk);
    // Adds to the end without laying out the text before it again.
    void appendText(const QByteArray& gbk);
    bool isReadOnly() const;
    void setReadOnly(bool ro);
    bool isMultiLine() const { return multiLine_; }
    // Single-line: one line, vertically centred, no wrapping or scroll bars; Enter inserts
    // nothing, Tab moves on to the next box, and pasted or dropped line breaks become blanks.
    void setMultiLine(bool multi);
    // Room kept free for the text inside the box's edges (in form pixels, scaled with the box),
    // where something else stands over the box.
    QMargins textMargins() const { return margins_; }
    void setTextMargins(const QMargins& m);
    QPlainTextEdit* editor() const { return edit_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEditor();
    void forwardKey(QKeyEvent* e);
    void fillSome();
    void appendToEditor(const QString& text);

    QPlainTextEdit* edit_;
    QString unshown_; // text not yet in the editor, from unshownFrom_ on
    qsizetype unshownFrom_ = 0;
    QTimer fillTimer_;
    QMargins margins_;
    bool multiLine_ = true;
    bool forwarding_ = false;
};
