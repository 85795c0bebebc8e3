#pragma once

#include <QAbstractButton>
#include <QByteArray>

// A check box with a caption. A click or Space toggles it; setChecked raises toggled only when
// the state changes.
class ChoiceboxEx : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChoiceboxEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QByteArray caption_;
    QString shownText_;
};
