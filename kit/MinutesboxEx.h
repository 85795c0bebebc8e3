#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

// A skinned group box: a rounded, semi-transparent panel with its caption on the top edge.
// Components placed in it are its children.
class MinutesboxEx : public QWidget {
    Q_OBJECT
public:
    explicit MinutesboxEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QByteArray caption_;
    QString shownText_;
};
