#include "kit/ButtonEx.h"

#include "kit/Paint.h"
#include "platform/Picture.h"

#include <QMouseEvent>
#include <QPainter>

ButtonEx::ButtonEx(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus where it was, in the box being typed in.
    setFocusPolicy(Qt::TabFocus);
}

void ButtonEx::setFaces(const QList<QByteArray>& faceFiles)
{
    faceFiles_ = faceFiles;
    scaled_.clear();
    update();
}

void ButtonEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = paintedText(gbk);
    // Not the button's text: an "&" in a caption must not become a shortcut.
    setAccessibleName(shownText_);
    update();
}

const QPixmap& ButtonEx::face(int index)
{
    static const QPixmap none;
    if (!hasFace(index))
        index = 0;
    if (!hasFace(index))
        return none;
    if (scaledFor_ != size() || scaled_.size() != faceFiles_.size()) {
        scaled_ = QList<QPixmap>(faceFiles_.size());
        scaledFor_ = size();
    }
    QPixmap& scaled = scaled_[index];
    if (scaled.isNull() && !size().isEmpty()) {
        // Pre-scaled with area averaging: 200-pixel faces drawn at 90 would alias if the
        // painter scaled them on every paint.
        const QImage decoded = decodePicture(faceFiles_[index]);
        if (!decoded.isNull())
            scaled =
                QPixmap::fromImage(decoded.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return scaled;
}

void ButtonEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    // Down: pressed, and the pointer still over it.
    const bool down = isDown();
    const int index = !enabled ? 3 : down ? 2 : hover_ ? 1 : 0;
    const QPixmap& pm = face(index);
    if (!pm.isNull()) {
        if (!enabled && !hasFace(index))
            p.setOpacity(0.45);
        p.drawPixmap(0, 0, pm);
        p.setOpacity(1.0);
    } else {
        // No skin given: a plain gold button.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        QColor top = enabled ? QColor(255, 226, 130) : QColor(200, 190, 180);
        QColor bottom = enabled ? QColor(214, 150, 30) : QColor(150, 140, 130);
        if (enabled && down)
            std::swap(top, bottom);
        else if (enabled && hover_)
            top = top.lighter(112), bottom = bottom.lighter(112);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(QColor(120, 40, 0, 200), 1.2));
        p.setBrush(g);
        const qreal radius = qMin(r.width(), r.height()) / 5;
        p.drawRoundedRect(r, radius, radius);
    }
    if (!shownText_.isEmpty()) {
        p.setFont(scaledFont(this));
        const QRect textRect = down ? rect().translated(1, 1) : rect();
        drawShadowedText(p, textRect, Qt::AlignCenter | Qt::TextWordWrap, shownText_,
                         enabled ? kCream : kGreyed);
    }
}

void ButtonEx::enterEvent(QEnterEvent* e)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void ButtonEx::leaveEvent(QEvent* e)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void ButtonEx::mouseMoveEvent(QMouseEvent* e)
{
    QAbstractButton::mouseMoveEvent(e);
    // Held down, the button hears of no leave until the release: dragged off, it is not hovered.
    const bool over = rect().contains(e->position().toPoint());
    if (over != hover_) {
        hover_ = over;
        update();
    }
}

void ButtonEx::hideEvent(QHideEvent* e)
{
    // Hidden under the pointer (Start hides itself when clicked): no leave or release follows,
    // so it would come back in its hover or pressed face.
    hover_ = false;
    setDown(false);
    QAbstractButton::hideEvent(e);
}
