#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QFont>

// A radio button. Radios of one QButtonGroup check exclusively (outside a group, those of one
// parent do, as Qt's radios). A click or Space checks it and then raises clicked, also when it
// was checked already; an arrow key moves on to the next radio of the group, and clicks it when
// the one it leaves was checked.
class RadiobuttonsEx : public QAbstractButton {
    Q_OBJECT
public:
    explicit RadiobuttonsEx(QWidget* parent = nullptr);
    QByteArray caption() const { return caption_; }
    void setCaption(const QByteArray& gbk);
    // Checking one radio unchecks the others of its group. Unlike Qt's radios, the checked one
    // can also be unchecked, leaving none checked: so a window shows a stored value that matches
    // no choice. (QAbstractButton's setChecked is not virtual: through a base pointer Qt's rule
    // holds.)
    void setChecked(bool on);
    // The font the caption is painted with: the radios of a group share the size at which every
    // one of their captions fits its own radio, so they read alike.
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The caption's font at the size at which it fits this radio on its own.
    QFont fittedAlone() const;

    QByteArray caption_;
    QString shownText_;
};
