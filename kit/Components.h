#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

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
    void setPeriod(int ms);
signals:
    void tick();

private:
    QTimer timer_;
    int period_ = 0;
};

class LabelEx : public QWidget {
    Q_OBJECT
public:
    explicit LabelEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    void setAlignment(Qt::Alignment a);
    void setTextColor(const QColor& c);
signals:
    void mouseEntered();
    void mouseLeft();
    void leftButtonDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QByteArray caption_;
    QString shownText_;
    Qt::Alignment align_ = Qt::AlignCenter;
    QColor color_;
};

// A button drawn from four face pictures: normal, hover, pressed, disabled.
class ButtonEx : public QWidget {
    Q_OBJECT
public:
    explicit ButtonEx(QWidget* parent = nullptr);
    void setFaces(const QList<QImage>& faces);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QList<QImage> faces_;
    QByteArray caption_;
    bool hover_ = false;
    bool pressed_ = false;
};

// Shows a picture file's bytes, decoded at the component's size. Empty bytes clear it.
class PictureEx : public QWidget {
    Q_OBJECT
public:
    explicit PictureEx(QWidget* parent = nullptr);
    QByteArray picture() const { return bytes_; }
    void setPicture(const QByteArray& fileBytes);
signals:
    void leftButtonDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QByteArray bytes_;
    QImage image_;
};

// A check box with a caption.
class ChoiceboxEx : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceboxEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    bool isChecked() const { return checked_; }
    void setChecked(bool on);
signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QByteArray caption_;
    bool checked_ = false;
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
signals:
    // Raised when the left button is released over the pressed radio, after checking it.
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QByteArray caption_;
    bool checked_ = false;
    bool pressed_ = false;
    QList<RadiobuttonsEx*>* group_ = nullptr;
};

// A multi-line text box.
class EditboxEx : public QWidget {
    Q_OBJECT
public:
    explicit EditboxEx(QWidget* parent = nullptr);
    QByteArray text() const;
    void setText(const QByteArray& gbk);
    void setReadOnly(bool ro);
    void setMultiLine(bool multi);

private:
    class QPlainTextEdit* edit_;
};
