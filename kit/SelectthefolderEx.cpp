/*
 * A tabbed container that paints its own strip of equal-width tabs along the top. addPage makes a
 * page widget that fills the whole control but is masked below the strip. current_ chooses the one
 * visible page: setCurrentIndex shows it and emits currentChanged, and a left click on a tab calls
 * it. placePages must run again on every resize and font change, because each page's geometry and
 * mask depend on the strip's height, which comes from the font. hover_ holds the tab under the
 * pointer so the painter can light it.
 */
#include "kit/SelectthefolderEx.h"

#include "kit/Paint.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SelectthefolderEx::SelectthefolderEx(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true); // the tab under the pointer lights up
}

QWidget* SelectthefolderEx::addPage(const QByteArray& gbkCaption)
{
    auto* page = new QWidget(this);
    page->setObjectName(paintedText(gbkCaption));
    pages_.append(page);
    captions_.append(gbkCaption);
    placePages();
    // The first page added becomes current; later ones stay hidden until chosen.
    if (current_ < 0)
        setCurrentIndex(0);
    else
        page->hide();
    update();
    return page;
}

void SelectthefolderEx::setCurrentIndex(int index)
{
    // An out-of-range or already current index does nothing, so currentChanged fires only on a
    // real change.
    if (index < 0 || index >= pages_.size() || index == current_)
        return;
    current_ = index;
    for (int i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(i == index);
    update();
    emit currentChanged(index);
}

int SelectthefolderEx::tabHeight() const { return QFontMetrics(font()).height() + 8; }

int SelectthefolderEx::tabAt(QPoint at) const
{
    for (int i = 0; i < pages_.size(); ++i)
        if (tabRect(i).contains(at))
            return i;
    return -1;
}

QRect SelectthefolderEx::tabRect(int index) const
{
    if (index < 0 || index >= pages_.size())
        return {};
    const int n = int(pages_.size());
    const int w = width() / n;
    // Integer division leaves a remainder, and the last tab takes it: width 100 with 3 tabs gives
    // 33, 33 and 34.
    return {index * w, 0, index == n - 1 ? width() - index * w : w, tabHeight()};
}

void SelectthefolderEx::placePages()
{
    // Pages fill the whole control, so components keep the places they were given within it.
    // The tab strip is left out of each page's mask: it is drawn, clicked and hovered here.
    const QRegion below = QRegion(rect()).subtracted(QRegion(0, 0, width(), tabHeight()));
    for (QWidget* page : pages_) {
        page->setGeometry(rect());
        page->setMask(below);
        page->lower();
    }
}

void SelectthefolderEx::resizeEvent(QResizeEvent*) { placePages(); }

void SelectthefolderEx::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        placePages(); // the strip's height follows the font
    QWidget::changeEvent(e);
}

void SelectthefolderEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int th = tabHeight();
    p.setPen(QPen(QColor(255, 214, 96, 170), 1.4));
    p.setBrush(QColor(60, 0, 0, 120));
    // The frame starts one pixel above the strip's bottom edge, so the tabs overlap its top
    // border.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, th - 1, -1, -1), 8, 8);
    for (int i = 0; i < pages_.size(); ++i) {
        const QRectF tab = QRectF(tabRect(i)).adjusted(2, 1, -2, 0);
        const bool current = i == current_;
        QPainterPath path;
        // Stretched 6 px downward and then clipped back to the tab, so only the top corners come
        // out round.
        path.addRoundedRect(tab.adjusted(0, 0, 0, 6), 6, 6);
        p.setPen(QPen(QColor(255, 214, 96, current ? 230 : 120), 1.2));
        const bool lit = !current && i == hover_ && isEnabled();
        p.setBrush(current ? QColor(150, 10, 10, 235) : lit ? QColor(110, 4, 4, 200) : QColor(70, 0, 0, 170));
        p.drawPath(path.intersected([&] {
            QPainterPath clip;
            clip.addRect(tab);
            return clip;
        }()));
        drawShadowedText(p, tab.toRect(), Qt::AlignCenter, paintedText(captions_[i]),
                         !isEnabled() ? kGreyed
                         : current    ? kGold
                                      : kCream);
    }
}

void SelectthefolderEx::mousePressEvent(QMouseEvent* e)
{
    const int tab = tabAt(e->position().toPoint());
    // A press that is not a left press, or that falls outside every tab, goes on to the widget
    // underneath.
    if (!isLeftPress(e) || tab < 0) {
        e->ignore();
        return;
    }
    setCurrentIndex(tab);
}

void SelectthefolderEx::mouseMoveEvent(QMouseEvent* e)
{
    const int tab = tabAt(e->position().toPoint());
    // Repaints only when the hovered tab changes, and then only the strip.
    if (tab == hover_)
        return;
    hover_ = tab;
    setCursor(tab >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(0, 0, width(), tabHeight());
}

void SelectthefolderEx::leaveEvent(QEvent*)
{
    hover_ = -1;
    update(0, 0, width(), tabHeight());
}
