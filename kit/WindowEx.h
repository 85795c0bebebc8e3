#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QWidget>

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
    int titleBarHeight() const { return 32; }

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

private:
    int captionButtonAt(QPoint p) const; // 1-based, 0 for none
    QRect captionButtonRect(int number) const;

    QByteArray title_;
    QImage icon_;
    QImage background_;
    QList<CaptionButton> buttons_;
    int pressedButton_ = 0;
    int hoverButton_ = 0;
    QPoint dragOffset_;
    bool dragging_ = false;
};
