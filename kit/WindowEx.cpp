/*
 * Draws and drives a frameless top-level window. paintEvent fills the whole surface, using a
 * gradient, the picture at its own size, or a cached scaled copy, and then draws the title bar
 * when the damaged area reaches it. paintTitleBar places the icon, the elided title and the
 * caption buttons, whose positions all come from captionButtonRect. The mouse handlers share
 * pressedButton_, hoverButton_ and the drag fields: a press on a button only arms it, a release
 * over that same button emits captionButtonClicked and then runs its action, and a press elsewhere
 * on the bar can start a window drag.
 */
#include "kit/WindowEx.h"

#include "common/GbkText.h"
#include "kit/KitFont.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>

namespace {

// Each caption button is a 40-pixel column the full bar height; the row sits flush right,
// kRightMargin in from the edge.
constexpr int kButtonWidth = 40;
constexpr int kRightMargin = 2;
const QColor kGlyph(255, 246, 226);

// Each glyph fits in roughly a 10x10 box around c; for Maximise, `maximised` picks the restore
// glyph (two overlapping squares) instead of one square.
void drawGlyph(QPainter& p, WindowEx::CaptionButton kind, QPointF c, bool maximised)
{
    p.save();
    p.setPen(QPen(kGlyph, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case WindowEx::CaptionButton::Minimise:
        p.drawLine(QPointF(c.x() - 5, c.y() + 3.5), QPointF(c.x() + 5, c.y() + 3.5));
        break;
    case WindowEx::CaptionButton::Maximise:
        if (maximised) {
            p.drawRect(QRectF(c.x() - 5, c.y() - 2.5, 7.5, 7.5));
            // Only the visible part of the back square: it sits 2.5 right and 2.5 up of the front
            // one, and the edges it would share behind the front square are left out.
            p.drawPolyline(QList<QPointF>{{c.x() - 2.5, c.y() - 2.5},
                                          {c.x() - 2.5, c.y() - 5},
                                          {c.x() + 5, c.y() - 5},
                                          {c.x() + 5, c.y() + 2.5},
                                          {c.x() + 2.5, c.y() + 2.5}});
        } else {
            p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
        }
        break;
    case WindowEx::CaptionButton::Close:
        p.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        p.drawLine(QPointF(c.x() - 5, c.y() + 5), QPointF(c.x() + 5, c.y() - 5));
        break;
    case WindowEx::CaptionButton::Custom: {
        // A gear: a ring with eight teeth.
        QPainterPath gear;
        // Ring of radius 5.2; each tooth is a 3x3 square from 7.2 to 4.2 above the centre, so it
        // overlaps the ring and the union has no gap.
        gear.addEllipse(c, 5.2, 5.2);
        for (int k = 0; k < 8; ++k) {
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(k * 45.0);
            QPainterPath tooth;
            tooth.addRect(QRectF(-1.5, -7.2, 3.0, 3.0));
            gear = gear.united(t.map(tooth));
        }
        QPainterPath hole;
        hole.addEllipse(c, 2.2, 2.2);
        p.setPen(Qt::NoPen);
        p.setBrush(kGlyph);
        // Filled rather than stroked, so the 2.2 hole is what shows as the hub.
        p.drawPath(gear.subtracted(hole));
        break;
    }
    }
    p.restore();
}

} // namespace

WindowEx::WindowEx(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setMouseTracking(true); // hover highlight of the caption buttons
    // Every branch of paintEvent covers all of rect(), so Qt need not erase the surface first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The kit's own face from the start: what is made inside the window before the form gives
    // it its font is laid out in a face the window uses anyway, not in the system's default.
    setFont(kitFont({}));
}

void WindowEx::setTitle(const QByteArray& gbk)
{
    title_ = gbk;
    setWindowTitle(gbkToText(gbk)); // for the task bar
    update(0, 0, width(), titleBarHeight());
}

void WindowEx::setTitleIcon(const QImage& icon)
{
    icon_ = icon;
    setWindowIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    update(0, 0, width(), titleBarHeight());
}

void WindowEx::setBackground(const QImage& picture)
{
    background_ = picture;
    // Dropping the cached copy makes the next paint rescale from the new picture.
    scaledBackground_ = QPixmap();
    update();
}

void WindowEx::setCaptionButtons(const QList<CaptionButton>& buttons)
{
    buttons_ = buttons;
    // Numbers may now name other buttons, so a stale press or hover must not carry over.
    pressedButton_ = 0;
    hoverButton_ = 0;
    update(0, 0, width(), titleBarHeight());
}

QRect WindowEx::captionButtonRect(int number) const
{
    const int count = int(buttons_.size());
    if (number < 1 || number > count)
        return {};
    // Worked example, width 800 with 3 buttons: number 1 starts at 800-2-3*40 = 678, and number 3
    // at 758, ending at 798.
    const int left = width() - kRightMargin - (count - number + 1) * kButtonWidth;
    return {left, 0, kButtonWidth, titleBarHeight()};
}

int WindowEx::captionButtonAt(QPoint p) const
{
    for (int n = 1; n <= buttons_.size(); ++n)
        if (captionButtonRect(n).contains(p))
            return n;
    return 0;
}

void WindowEx::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (background_.isNull()) {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(150, 10, 16));
        g.setColorAt(1, QColor(90, 0, 8));
        p.fillRect(rect(), g);
    } else if (background_.size() == size()) {
        p.drawImage(0, 0, background_); // no scaled copy at the size it was made for
    } else {
        // Rescaled only when the size differs from the cached copy; resizeEvent also clears it.
        if (scaledBackground_.size() != size())
            scaledBackground_ = QPixmap::fromImage(
                background_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.drawPixmap(0, 0, scaledBackground_);
    }
    // A component repainted below the bar (a gliding slogan, many times a second) leaves it alone.
    if (e->rect().top() < titleBarHeight())
        paintTitleBar(p);
}

void WindowEx::paintTitleBar(QPainter& p)
{
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const int barHeight = titleBarHeight();
    QLinearGradient band(0, 0, 0, barHeight);
    band.setColorAt(0, QColor(25, 0, 0, 180));
    band.setColorAt(1, QColor(25, 0, 0, 120));
    // A translucent dark band over the background, then a 1-pixel gold line at its bottom.
    p.fillRect(QRect(0, 0, width(), barHeight), band);
    p.fillRect(QRect(0, barHeight - 1, width(), 1), QColor(255, 214, 96, 120));

    int x = 8;
    if (!icon_.isNull()) {
        // 24 only when the picture is at least 24 in both directions; it is centred vertically,
        // e.g. (32-24)/2 = 4.
        const int side = (icon_.width() >= 24 && icon_.height() >= 24) ? 24 : 16;
        p.drawImage(QRect(x, (barHeight - side) / 2, side, side), icon_);
        x += side + 8;
    }

    // The title may run to 8 pixels before the first button, or to the right edge when there are
    // none.
    const int buttonsLeft = buttons_.isEmpty() ? width() : captionButtonRect(1).left();
    if (!title_.isEmpty() && buttonsLeft - 8 > x) {
        p.setFont(kitFont({u"微软雅黑", 11, true}));
        const QRect textRect(x, 0, buttonsLeft - 8 - x, barHeight);
        const QString text = p.fontMetrics().elidedText(gbkToText(title_), Qt::ElideRight, textRect.width());
        // The shadow is drawn 1 pixel down and right first, so the light text lands over it.
        p.setPen(QColor(0, 0, 0, 170));
        p.drawText(textRect.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.setPen(kGlyph);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    for (int n = 1; n <= buttons_.size(); ++n) {
        const QRect r = captionButtonRect(n);
        const CaptionButton kind = buttons_[n - 1];
        // The pressed look shows only while the pointer stays on the pressed button; dragged off,
        // the button keeps the lighter shade.
        const bool pressed = pressedButton_ == n && hoverButton_ == n;
        if (hoverButton_ == n || pressedButton_ == n) {
            QColor shade = kind == CaptionButton::Close ? QColor(215, 30, 40, pressed ? 255 : 210)
                                                        : QColor(255, 214, 96, pressed ? 110 : 70);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(QRectF(r).adjusted(2, 3, -2, -3), 5, 5);
        }
        // A pressed glyph is nudged half a pixel so the button seems to sink.
        const QPointF centre = QRectF(r).center() + (pressed ? QPointF(0.5, 0.5) : QPointF());
        drawGlyph(p, kind, centre, isMaximized());
    }
    p.restore();
}

void WindowEx::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // Presses a child did not take come up here; they are not on the window's own surface.
    if (childAt(at)) {
        e->ignore();
        return;
    }
    // Accepted and reported anywhere on the surface, caption buttons included; it neither arms a
    // button nor starts a drag.
    if (e->button() == Qt::RightButton) {
        emit rightMouseDown();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // The press only arms the button; its action waits for the release.
    if (const int n = captionButtonAt(at)) {
        pressedButton_ = n;
        hoverButton_ = n;
        update(captionButtonRect(n));
        return;
    }
    // A maximised or full-screen window is not dragged. dragOffset_ keeps the pointer's place
    // relative to the window so the window follows without jumping.
    if (at.y() < titleBarHeight() && !isMaximized() && !isFullScreen()) {
        dragging_ = true;
        dragMoved_ = false;
        dragOffset_ = e->globalPosition().toPoint() - pos();
    }
}

void WindowEx::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint global = e->globalPosition().toPoint();
        if (!dragMoved_) {
            // Only a real drag moves the window, so clicks and double clicks on the title
            // bar still arrive whole.
            if ((global - dragOffset_ - pos()).manhattanLength() < QApplication::startDragDistance())
                return;
            dragMoved_ = true;
            // When the window system takes over the move, dragging_ is cleared so later move
            // events do not move the window as well; otherwise the window is moved by hand.
            if (windowHandle() && windowHandle()->startSystemMove()) {
                dragging_ = false;
                return;
            }
        }
        move(global - dragOffset_);
        return;
    }
    // A pointer over a child counts as over no button.
    const int n = childAt(at) ? 0 : captionButtonAt(at);
    if (n != hoverButton_) {
        hoverButton_ = n;
        update(0, 0, width(), titleBarHeight());
    }
}

void WindowEx::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    dragging_ = false;
    const int pressed = pressedButton_;
    if (pressed == 0)
        return;
    pressedButton_ = 0;
    // Hover is recomputed at the release point; releasing elsewhere cancels the press without
    // running the action.
    hoverButton_ = captionButtonAt(e->position().toPoint());
    update(0, 0, width(), titleBarHeight());
    if (hoverButton_ == pressed)
        runCaptionAction(pressed);
}

void WindowEx::runCaptionAction(int number)
{
    // A handler may delete the window or shrink the button list, so both are checked after the
    // emit before anything is touched.
    QPointer<WindowEx> self(this);
    emit captionButtonClicked(number);
    if (!self || number > buttons_.size())
        return;
    switch (buttons_[number - 1]) {
    case CaptionButton::Minimise:
        showMinimized();
        break;
    case CaptionButton::Maximise:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case CaptionButton::Close:
        close();
        break;
    case CaptionButton::Custom:
        break;
    }
}

void WindowEx::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // Only a left double click on the surface is a gesture of its own; on a caption button, or
    // with the right button, the second press counts as a press again.
    if (e->button() == Qt::LeftButton && !childAt(at) && !captionButtonAt(at)) {
        emit doubleClicked();
        return;
    }
    // Anything else goes through as an ordinary press, e.g. a quick second click on Close.
    mousePressEvent(e);
}

void WindowEx::leaveEvent(QEvent*)
{
    if (hoverButton_ != 0) {
        hoverButton_ = 0;
        update(0, 0, width(), titleBarHeight());
    }
}

// The next paint rescales the picture at the new size.
void WindowEx::resizeEvent(QResizeEvent*) { scaledBackground_ = QPixmap(); }

void WindowEx::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange)
        update(0, 0, width(), titleBarHeight()); // the maximise glyph follows the state
    QWidget::changeEvent(e);
}
