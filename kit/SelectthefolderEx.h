#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

// A skinned tab control: a strip of page tabs over one page shown at a time. Components
// placed on a page are children of that page.
class SelectthefolderEx : public QWidget {
    Q_OBJECT
public:
    explicit SelectthefolderEx(QWidget* parent = nullptr);
    // Appends a page with the tab's caption; returns the page to place components on.
    QWidget* addPage(const QByteArray& gbkCaption);
    int count() const { return int(pages_.size()); }
    QWidget* page(int index) const { return pages_.value(index); }
    QByteArray pageCaption(int index) const { return captions_.value(index); }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // Where page `index`'s tab is drawn; a click there shows the page.
    QRect tabRect(int index) const;
    int tabHeight() const;
    // The tab under a point, or -1.
    int tabAt(QPoint at) const;
signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void placePages();

    QList<QWidget*> pages_;
    QList<QByteArray> captions_;
    int current_ = -1;
    int hover_ = -1;
};
