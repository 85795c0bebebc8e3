#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QList>
#include <QPixmap>

// A button drawn from four face pictures: normal, hover, pressed, disabled. It clicks as Qt's
// buttons do: the left button pressed on it and released over it, or Space while it has the
// focus.
class ButtonEx : public QAbstractButton {
    Q_OBJECT
public:
    explicit ButtonEx(QWidget* parent = nullptr);
    // The face pictures' files; each is decoded at the button's size when it is first drawn, so
    // a face never shown costs nothing. Missing faces fall back to the normal one; with no faces
    // at all a plain gold button is drawn.
    void setFaces(const QList<QByteArray>& faceFiles);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    const QPixmap& face(int index);
    bool hasFace(int index) const { return index < faceFiles_.size() && !faceFiles_[index].isEmpty(); }

    QList<QByteArray> faceFiles_;
    QList<QPixmap> scaled_; // the faces at the current size, each made when first drawn
    QSize scaledFor_;
    QByteArray caption_;
    QString shownText_;
    bool hover_ = false;
};
