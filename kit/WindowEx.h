#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QPainter;

// A skinned, frameless top-level window: background picture, a title bar with icon, title and
// caption buttons, drawn by the window itself (none of it is a child widget, so only the
// form's components are children). Dragging the title bar moves the window.
class WindowEx : public QWidget {
    Q_OBJECT
public:
    // Caption-button kinds; a button's number is its 1-based place in the list.
    enum class CaptionButton { Custom, Minimise, Maximise, Close };

    explicit WindowEx(QWidget* parent = nullptr);
    void setTitle(const QByteArray& gbk);
    QByteArray title() const { return title_; }
    void setTitleIcon(const QImage& icon);
    void setBackground(const QImage& picture);
    void setCaptionButtons(const QList<CaptionButton>& buttons);
    QList<CaptionButton> captionButtons() const { return buttons_; }
    int titleBarHeight() const { return 32; }
    // Where caption button number (1-based) is drawn; empty for a number not in the list.
    QRect captionButtonRect(int number) const;

signals:
    // After the handlers ran, the kit does the button's own action: minimise, maximise or
    // restore, close; a custom button has none.
    void captionButtonClicked(int number);
    void doubleClicked();
    void rightMouseDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int captionButtonAt(QPoint p) const; // 1-based, 0 for none
    void paintTitleBar(QPainter& p);
    void runCaptionAction(int number);

    QByteArray title_;
    QImage icon_;
    QImage background_;
    QPixmap scaledBackground_; // background_ at the window's size, made on demand
    QList<CaptionButton> buttons_;
    int pressedButton_ = 0;
    int hoverButton_ = 0;
    QPoint dragOffset_;     // pointer's global position less the window's, while dragging
    bool dragging_ = false; // left button went down on the title bar
    bool dragMoved_ = false;
};
