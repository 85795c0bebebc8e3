/*
 * Implements the kit's hand-painted widgets and a timer. Captions arrive as GBK bytes and are
 * turned into the shown text once per setCaption, so paint events only lay out and draw. LabelEx
 * caches its fitted layout and, while shifted, a pixmap of its text; textChanged() drops both.
 * PictureEx decodes on the thread pool and uses a generation counter so that only the result for
 * the latest bytes and size is kept. RadiobuttonsEx members share a group list, and checking one
 * unchecks the others. EditboxEx wraps a QPlainTextEdit, converting line ends to and from CRLF and
 * feeding long read-only texts in pieces from a zero-delay timer.
 */
#include "kit/Components.h"

#include "common/GbkText.h"
#include "kit/Paint.h"
#include "platform/Picture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

// ---- Timer

Timer::Timer(QObject* parent) : QObject(parent)
{
    // A precise timer keeps each tick to the period instead of the slack a coarse timer is
    // allowed.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setPeriod(int ms)
{
    // Rewriting the running period must not restart it, or a handler that writes it on
    // every tick would never let the next tick come.
    if (ms == period_)
        return;
    period_ = ms;
    // A period of 0 or below stops the timer. After setPeriod(100), setPeriod(0) stops the ticks,
    // and a later setPeriod(100) starts again with a full period.
    if (ms <= 0)
        timer_.stop();
    else
        timer_.start(ms);
}

// ---- LabelEx

LabelEx::LabelEx(QWidget* parent) : QWidget(parent), color_(kGold) {}

void LabelEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = PaintedText(gbk);
    textChanged();
}

void LabelEx::setAlignment(Qt::Alignment a)
{
    align_ = a;
    textChanged();
}

void LabelEx::setTextLayout(TextLayout layout)
{
    layout_ = layout;
    textChanged();
}

void LabelEx::setTextColor(const QColor& c)
{
    color_ = c;
    textChanged();
}

void LabelEx::setOpacity(int opacity)
{
    // Clamped to 0..255: 300 paints at full opacity, and 0 makes paintEvent skip drawing
    // altogether.
    opacity_ = qBound(0, opacity, 255);
    update();
}

void LabelEx::setTextMargins(const QMargins& m)
{
    margins_ = m;
    textChanged();
}

// Every setter that changes what the text is or how it is laid out comes here. Marking the fit
// stale and dropping the cached image makes the next paint fit and draw again; setOpacity and
// setTextShift only repaint.
void LabelEx::textChanged()
{
    fitValid_ = false;
    textImage_ = QPixmap();
    update();
}

void LabelEx::setTextShift(qreal dx)
{
    // The values are compared shifted by 1 because qFuzzyCompare never treats a value as equal to
    // an exact 0.
    if (qFuzzyCompare(dx + 1, shift_ + 1))
        return;
    // Only the strip the text covers, where it was and where it goes.
    const QRect before = inkRect_.translated(qFloor(shift_), 0).adjusted(0, 0, 1, 0);
    shift_ = dx;
    // Without a valid fit inkRect_ is out of date, so the whole label is repainted.
    if (fitValid_)
        update(before | inkRect_.translated(qFloor(shift_), 0).adjusted(0, 0, 1, 0));
    else
        update();
}

QRect LabelEx::textRect() const
{
    QRect r = rect();
    // When the label reaches below its parent, the text box is cut at the parent's edge. With a
    // parent 600 tall, y 550 and height 100, the bottom becomes row 49, the last visible one.
    if (const QWidget* window = parentWidget(); window && y() + height() > window->height())
        r.setBottom(window->height() - y() - 1);
    // Margins are in form units, scaled and rounded: a left margin of 10 at scale 1.5 gives 15
    // pixels.
    const qreal scale = FormScale(this);
    return r.marginsRemoved(QMargins(qRound(margins_.left() * scale), qRound(margins_.top() * scale),
                                     qRound(margins_.right() * scale), qRound(margins_.bottom() * scale)));
}

void LabelEx::fitText(const QRect& box)
{
    QRect ink;
    switch (layout_) {
    case TextLayout::Fitted:
    case TextLayout::OneLine:
        // Fitted wraps words inside the box; OneLine keeps one line with the alignment flags only.
        fitted_ = layout_ == TextLayout::Fitted
                      ? FitText(ScaledFont(this), box.size(), int(align_) | Qt::TextWordWrap, shownText_)
                      : FittedText{FitOneLine(ScaledFont(this), box.size(), shownText_), int(align_)};
        // The ink rect comes from the chosen font and flags, and setTextShift repaints just that
        // strip.
        ink = QFontMetrics(fitted_.font).boundingRect(box, fitted_.flags, shownText_);
        break;
    case TextLayout::List:
        list_ = LayOutList(ScaledFont(this), box.size(), shownText_);
        // A list's ink is the union of its pieces, moved into the box.
        for (const ListLayout::Piece& piece : std::as_const(list_.pieces))
            ink |= piece.rect.translated(box.topLeft());
        break;
    }
    // With the outline and the shadow around the glyphs.
    const int edge = QFontInfo(layout_ == TextLayout::List ? list_.font : fitted_.font).pixelSize() / 8 + 3;
    inkRect_ = ink.adjusted(-edge, -edge, edge, edge);
    paintRect_ = box;
    fitValid_ = true;
    textImage_ = QPixmap();
}

void LabelEx::paintText(QPainter& p, const QRect& box) const
{
    p.setRenderHint(QPainter::TextAntialiasing);
    // Disabled text is always drawn in kGreyed, whatever color_ is.
    const QColor color = isEnabled() ? color_ : kGreyed;
    if (layout_ == TextLayout::List) {
        for (const ListLayout::Piece& piece : list_.pieces) {
            p.setFont(piece.font);
            DrawShadowedText(p, piece.rect.translated(box.topLeft()), piece.flags, piece.text, color);
        }
        return;
    }
    p.setFont(fitted_.font);
    DrawShadowedText(p, box, fitted_.flags, shownText_, color);
}

void LabelEx::paintEvent(QPaintEvent*)
{
    if (shownText_.isEmpty() || opacity_ == 0)
        return;
    const QRect box = textRect();
    // The box is compared as well as the flag because a parent's resize can change textRect()
    // without resizing the label.
    if (!fitValid_ || box != paintRect_)
        fitText(box);
    QPainter p(this);
    p.setOpacity(opacity_ / 255.0);
    // Unshifted text with no cached image is drawn directly. Once an image exists it is used even
    // at shift 0, until textChanged() drops it.
    if (shift_ == 0 && textImage_.isNull()) {
        paintText(p, box);
        return;
    }
    // A gliding text is drawn once and then only moved: the frames of a glide cost a copy each.
    if (textImage_.isNull()) {
        // The image is made at the device pixel ratio so the moved text stays as sharp as text
        // drawn directly.
        const qreal ratio = devicePixelRatioF();
        textImage_ = QPixmap(size() * ratio);
        textImage_.setDevicePixelRatio(ratio);
        // Filled transparent so only the glyphs cover what lies under the label.
        textImage_.fill(Qt::transparent);
        QPainter image(&textImage_);
        paintText(image, box);
    }
    p.drawPixmap(QPointF(shift_, 0), textImage_);
}

void LabelEx::resizeEvent(QResizeEvent*) { textChanged(); }

void LabelEx::changeEvent(QEvent* e)
{
    // Font and enabled state feed the fit and the colour, and both are baked into the cached
    // image.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        textChanged();
    QWidget::changeEvent(e);
}

void LabelEx::enterEvent(QEnterEvent*) { emit mouseEntered(); }

void LabelEx::leaveEvent(QEvent*) { emit mouseLeft(); }

void LabelEx::mousePressEvent(QMouseEvent* e)
{
    // Other presses are ignored so they pass on to the parent.
    if (!IsLeftPress(e)) {
        e->ignore();
        return;
    }
    emit leftButtonDown();
}

// ---- ButtonEx

ButtonEx::ButtonEx(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void ButtonEx::setFaces(const QList<QByteArray>& faceFiles)
{
    // New faces make the scaled pictures stale.
    faceFiles_ = faceFiles;
    scaled_.clear();
    update();
}

void ButtonEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = PaintedText(gbk);
    update();
}

const QPixmap& ButtonEx::face(int index)
{
    static const QPixmap none;
    // A missing face falls back to face 0. With no face 0 either, the null pixmap makes paintEvent
    // draw the plain button.
    if (!hasFace(index))
        index = 0;
    if (!hasFace(index))
        return none;
    // The cache is rebuilt when the size or the number of faces changes, so each face is decoded
    // again at the new size when it is next drawn.
    if (scaledFor_ != size() || scaled_.size() != faceFiles_.size()) {
        scaled_ = QList<QPixmap>(faceFiles_.size());
        scaledFor_ = size();
    }
    QPixmap& scaled = scaled_[index];
    // At an empty size nothing is decoded and the pixmap stays null, so the next paint at a real
    // size tries again.
    if (scaled.isNull() && !size().isEmpty()) {
        // Pre-scaled with area averaging: 200-pixel faces drawn at 90 would alias if the
        // painter scaled them on every paint.
        const QImage decoded = DecodePicture(faceFiles_[index]);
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
    // Face 3 means disabled, 2 means pressed with the pointer over it, 1 means hovered and 0 means
    // normal. Dragged off while held, it shows face 0.
    const int index = !enabled ? 3 : (pressed_ && hover_) ? 2 : hover_ ? 1 : 0;
    const QPixmap& pm = face(index);
    if (!pm.isNull()) {
        // Disabled without its own face, the normal face is drawn at 45% opacity.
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
        // Pressed swaps the gradient so the button looks sunk; hovered lightens both colours by
        // 12%.
        if (enabled && pressed_ && hover_)
            std::swap(top, bottom);
        else if (enabled && hover_)
            top = top.lighter(112), bottom = bottom.lighter(112);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(QColor(120, 40, 0, 200), 1.2));
        p.setBrush(g);
        // The radius is a fifth of the shorter side: a 90 × 40 button gives 88 × 38 and a radius
        // of 7.6.
        const qreal radius = qMin(r.width(), r.height()) / 5;
        p.drawRoundedRect(r, radius, radius);
    }
    if (!shownText_.isEmpty()) {
        p.setFont(ScaledFont(this));
        // While pressed with the pointer over it, the caption moves one pixel right and down.
        const QRect textRect = (pressed_ && hover_) ? rect().translated(1, 1) : rect();
        DrawShadowedText(p, textRect, Qt::AlignCenter | Qt::TextWordWrap, shownText_,
                         enabled ? kCream : kGreyed);
    }
}

void ButtonEx::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void ButtonEx::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void ButtonEx::hideEvent(QHideEvent*)
{
    // Hidden under the pointer (Start hides itself when clicked): no leave event follows,
    // so it would come back in its hover face.
    hover_ = false;
    // The press is forgotten too, since its release may never come.
    pressed_ = false;
}

void ButtonEx::mousePressEvent(QMouseEvent* e)
{
    if (!IsLeftPress(e)) {
        e->ignore();
        return;
    }
    pressed_ = true;
    // A press always lands inside, so the button counts as hovered as well.
    hover_ = true;
    update();
}

void ButtonEx::mouseMoveEvent(QMouseEvent* e)
{
    // Follows the pointer during a drag, so leaving shows the normal face and coming back shows
    // the pressed one.
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != hover_) {
        hover_ = inside;
        update();
    }
}

void ButtonEx::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // A click needs both the press and the release on the button. Pressing elsewhere and releasing
    // here, or pressing here and releasing after dragging off, gives no click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    hover_ = rect().contains(e->position().toPoint());
    update();
    if (wasPressed && hover_)
        emit clicked();
}

// ---- PictureEx

namespace {
// Empty bytes give a null image, which paintEvent draws as nothing.
QImage DecodeFor(const QByteArray& bytes, QSize size)
{
    if (bytes.isEmpty())
        return {};
    // Before it has a size the picture is decoded whole; the first resize decodes it again.
    return DecodePicture(bytes, size.isEmpty() ? QSize() : size);
}
} // namespace

PictureEx::PictureEx(QWidget* parent) : QWidget(parent), decoding_(new QFutureWatcher<QImage>(this))
{
    connect(decoding_, &QFutureWatcher<QImage>::finished, this, &PictureEx::finishDecode);
}

// A decode still running finishes in the pool on its own copy of the bytes; its result is
// dropped with the watcher.
PictureEx::~PictureEx() = default;

// True from startDecode until the result for the latest generation has been taken.
bool PictureEx::isDecoding() const { return pending_; }

void PictureEx::setPicture(const QByteArray& fileBytes)
{
    bytes_ = fileBytes;
    // Every change of bytes bumps the generation, so a decode of older bytes that finishes later
    // is thrown away.
    ++generation_;
    // Empty bytes clear the picture at once and still emit decoded, so anyone waiting hears of it.
    if (bytes_.isEmpty()) {
        pending_ = false;
        image_ = {};
        update();
        emit decoded();
        return;
    }
    startDecode();
}

void PictureEx::setDecoded(const QByteArray& fileBytes, const QImage& image)
{
    bytes_ = fileBytes;
    // The bump makes the result of any decode still running stale.
    ++generation_;
    pending_ = false;
    image_ = image;
    update();
    emit decoded();
}

void PictureEx::startDecode()
{
    pending_ = true;
    // Only one decode runs at a time; pending_ remembers that newer work waits for finishDecode.
    if (decoding_->isRunning())
        return; // finishDecode starts the latest bytes
    decodingGeneration_ = generation_;
    decoding_->setFuture(QtConcurrent::run(DecodeFor, bytes_, size()));
}

void PictureEx::finishDecode()
{
    // If setPicture(A) starts generation 1 and setPicture(B) makes it 2 while A runs, A's finish
    // sees 1 ≠ 2 and, with pending_ set, starts B. After a setDecoded, pending_ is false and
    // nothing restarts.
    if (decodingGeneration_ != generation_) {
        if (pending_)
            startDecode();
        return;
    }
    pending_ = false;
    image_ = decoding_->result();
    update();
    emit decoded();
}

void PictureEx::paintEvent(QPaintEvent*)
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        p.setOpacity(0.5);
    // The image keeps its aspect and is centred: a 400 × 200 image in a 300 × 300 widget is drawn
    // at 300 × 150 from (0, 75).
    const QSize target = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect r((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                  target.height());
    p.drawImage(r, image_);
}

void PictureEx::resizeEvent(QResizeEvent*)
{
    // A resize decodes again at the new size; until that finishes, the old image goes on painting,
    // scaled.
    ++generation_;
    if (!bytes_.isEmpty())
        startDecode();
}

void PictureEx::mousePressEvent(QMouseEvent* e)
{
    if (!IsLeftPress(e)) {
        e->ignore();
        return;
    }
    emit leftButtonDown();
}

// ---- ChoiceboxEx

ChoiceboxEx::ChoiceboxEx(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void ChoiceboxEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = PaintedText(gbk);
    update();
}

void ChoiceboxEx::setChecked(bool on)
{
    // An unchanged state emits nothing, so toggled means a real change.
    if (on == checked_)
        return;
    checked_ = on;
    update();
    emit toggled(on);
}

void ChoiceboxEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    if (!enabled)
        p.setOpacity(0.55);
    const QColor accent = enabled ? kGold : kGreyed;
    const QRectF box = IndicatorRect(this);
    const qreal side = box.width();

    p.setPen(QPen(accent, qMax(1.4, side / 12)));
    p.setBrush(kIndicatorFill);
    p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), side / 5, side / 5);
    if (checked_) {
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.73);
        tick.lineTo(box.left() + side * 0.80, box.top() + side * 0.28);
        p.setPen(QPen(accent, qMax(2.0, side * 0.15), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    const QRect caption = CaptionRect(this, box);
    p.setFont(FitCaptions(ScaledFont(this), caption.width(), {shownText_}));
    DrawCaption(p, caption, shownText_, enabled ? kCream : kGreyed);
}

void ChoiceboxEx::mousePressEvent(QMouseEvent* e)
{
    if (!IsLeftPress(e)) {
        e->ignore();
        return;
    }
    pressed_ = true;
}

void ChoiceboxEx::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool wasPressed = pressed_;
    pressed_ = false;
    // The box toggles only when the left button was pressed on it and is released inside it.
    if (wasPressed && rect().contains(e->position().toPoint()))
        setChecked(!checked_);
}

// ---- RadiobuttonsEx

RadiobuttonsEx::RadiobuttonsEx(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void RadiobuttonsEx::setCaption(const QByteArray& gbk)
{
    caption_ = gbk;
    shownText_ = PaintedText(gbk);
    // With a group, every member repaints, because captionFont fits all the members' captions
    // together, so one caption can change the font of them all.
    if (!group_) {
        update();
        return;
    }
    for (RadiobuttonsEx* member : std::as_const(*group_))
        member->update();
}

QFont RadiobuttonsEx::captionFont() const
{
    QStringList captions;
    // All members get one font size that fits every caption; a button without a group fits its own
    // caption alone.
    for (const RadiobuttonsEx* member : group_ ? std::as_const(*group_) : QList<RadiobuttonsEx*>{})
        captions << member->shownText_;
    if (captions.isEmpty())
        captions << shownText_;
    return FitCaptions(ScaledFont(this), CaptionRect(this, IndicatorRect(this)).width(), captions);
}

void RadiobuttonsEx::setChecked(bool on)
{
    // Checking one button unchecks the others in its group. Unchecking leaves the others as they
    // are, and no signal is emitted here.
    if (on && group_) {
        for (RadiobuttonsEx* other : std::as_const(*group_)) {
            if (other != this && other->checked_) {
                other->checked_ = false;
                other->update();
            }
        }
    }
    if (on != checked_) {
        checked_ = on;
        update();
    }
}

void RadiobuttonsEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    if (!enabled)
        p.setOpacity(0.5);
    const QColor accent = enabled ? kGold : kGreyed;
    const QRectF box = IndicatorRect(this);
    const qreal side = box.width();

    p.setPen(QPen(accent, qMax(1.4, side / 11)));
    p.setBrush(kIndicatorFill);
    p.drawEllipse(box.adjusted(0.8, 0.8, -0.8, -0.8));
    if (checked_) {
        // The dot is inset 27% of the side on each edge: at side 20 it is 9.2 wide.
        const QRectF dot = box.adjusted(side * 0.27, side * 0.27, -side * 0.27, -side * 0.27);
        QRadialGradient g(dot.center(), dot.width() / 2,
                          dot.topLeft() + QPointF(dot.width() / 3, dot.height() / 3));
        g.setColorAt(0, accent.lighter(125));
        g.setColorAt(1, accent.darker(115));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(dot);
    }
    p.setFont(captionFont());
    DrawCaption(p, CaptionRect(this, box), shownText_, enabled ? kCream : kGreyed);
}

void RadiobuttonsEx::mousePressEvent(QMouseEvent* e)
{
    if (!IsLeftPress(e)) {
        e->ignore();
        return;
    }
    pressed_ = true;
}

void RadiobuttonsEx::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool wasPressed = pressed_;
    pressed_ = false;
    // A release outside the button, or one without a press on it, does nothing. A click on a
    // button that is already checked still emits clicked.
    if (!wasPressed || !rect().contains(e->position().toPoint()))
        return;
    setChecked(true);
    emit clicked();
}

// ---- EditboxEx

namespace {
// The editor inside EditboxEx; in a single-line box, text that arrives with line breaks
// (paste, drop) arrives as one line.
class BoxEditor : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    bool singleLine = false;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!singleLine || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        // "\r\n" is replaced before lone "\r" and "\n", so "a\r\nb" becomes "a b" and not "a  b".
        text.replace(u"\r\n"_s, u" "_s);
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
        text.replace(QChar::LineSeparator, u' ');
        text.replace(QChar::ParagraphSeparator, u' ');
        insertPlainText(text);
    }
};

// Fixed pixel insets of the editor inside the panel; unlike margins_, they are not scaled.
constexpr int kEditLeft = 6, kEditRight = 4, kEditTopBottom = 5;
} // namespace

EditboxEx::EditboxEx(QWidget* parent) : QWidget(parent), edit_(new BoxEditor(this))
{
    edit_->setFrameShape(QFrame::NoFrame);
    // The viewport does not fill its background, so the panel drawn by paintEvent shows through.
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setStyleSheet(uR"(
        QPlainTextEdit { background: transparent; border: none; color: #FFF3D6;
                         selection-background-color: rgba(255, 214, 96, 160); selection-color: #3A0000; }
        QPlainTextEdit:disabled { color: #B8A898; }
        QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0; }
        QScrollBar::handle:vertical { background: rgba(255, 214, 96, 150); border-radius: 4px; min-height: 24px; }
        QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
        QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
    )"_s);
    // The filter sees focus changes, to redraw the border, and Return or Enter in a single-line
    // box.
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setAttribute(Qt::WA_InputMethodEnabled);
    fillTimer_.setSingleShot(true);
    // Each piece runs on a later pass of the event loop, so the window can paint and take input
    // between pieces.
    fillTimer_.setInterval(0);
    connect(&fillTimer_, &QTimer::timeout, this, &EditboxEx::fillSome);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        // In a single-line box each text change fits the font to the new width again.
        if (!multiLine_)
            placeEditor();
    });
    placeEditor();
}

namespace {
// About as much text as the editor takes in a few milliseconds.
constexpr qsizetype kFillChars = 16 * 1024;

QString EditorText(const QByteArray& gbk)
{
    QString text = GbkToText(gbk);
    // CRLF and lone CR both become "\n". text() turns each "\n" back into CRLF, so "a\rb" reads
    // back as "a\r\nb".
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

QByteArray EditboxEx::text() const
{
    QString text = edit_->toPlainText();
    // The part not yet filled in is included, so a caller gets the whole text even while a fill is
    // running.
    text += QStringView(unshown_).mid(unshownFrom_);
    // A Unicode line separator counts as a line end too.
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u"\n"_s, u"\r\n"_s);
    return TextToGbk(text);
}

void EditboxEx::setText(const QByteArray& gbk)
{
    QString text = EditorText(gbk);
    unshown_.clear();
    unshownFrom_ = 0;
    // Only read-only long text is deferred; an editable box takes it all at once so that typing
    // lands after it.
    if (!edit_->isReadOnly() || text.size() <= kFillChars) {
        edit_->setPlainText(text);
        return;
    }
    // A long text (a winners board near its limit holds a hundred thousand lines) would hold the
    // window for half a second: it goes in piece by piece, and only while the box is shown.
    edit_->setPlainText(QString());
    unshown_ = std::move(text);
    fillTimer_.start();
}

void EditboxEx::appendText(const QByteArray& gbk)
{
    const QString text = EditorText(gbk);
    // While a fill is running, appended text is queued after the rest so the order is kept.
    if (unshownFrom_ < unshown_.size())
        unshown_ += text;
    else
        appendToEditor(text);
}

void EditboxEx::appendToEditor(const QString& text)
{
    QTextCursor end(edit_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

void EditboxEx::fillSome()
{
    // Filling pauses while the box is hidden; showEvent starts it again.
    if (unshownFrom_ >= unshown_.size() || !isVisible())
        return;
    qsizetype cut = unshown_.size();
    if (cut - unshownFrom_ > kFillChars) {
        // A piece ends after the last newline within kFillChars. From 0 with a newline at 16000,
        // the cut is 16001. With no newline in reach the cut is made at kFillChars.
        cut = unshown_.lastIndexOf(u'\n', unshownFrom_ + kFillChars) + 1;
        if (cut <= unshownFrom_)
            cut = unshownFrom_ + kFillChars;
    }
    QTextDocument* document = edit_->document();
    const bool undo = document->isUndoRedoEnabled();
    // Undo is off during the append, so the pieces are not recorded as undo steps.
    document->setUndoRedoEnabled(false);
    appendToEditor(unshown_.mid(unshownFrom_, cut - unshownFrom_));
    document->setUndoRedoEnabled(undo);
    unshownFrom_ = cut;
    if (unshownFrom_ < unshown_.size()) {
        fillTimer_.start();
    } else {
        // Clearing the buffer and resetting the index leaves the "nothing unshown" state that the
        // other methods test.
        unshown_.clear();
        unshownFrom_ = 0;
    }
}

void EditboxEx::showEvent(QShowEvent*)
{
    if (unshownFrom_ < unshown_.size())
        fillTimer_.start();
}

bool EditboxEx::isReadOnly() const { return edit_->isReadOnly(); }

void EditboxEx::setReadOnly(bool ro)
{
    // A box that becomes editable gets the rest of the text at once.
    if (!ro && unshownFrom_ < unshown_.size()) {
        // What is typed must land after all of it.
        appendToEditor(unshown_.mid(unshownFrom_));
        unshown_.clear();
        unshownFrom_ = 0;
    }
    edit_->setReadOnly(ro);
}

void EditboxEx::setMultiLine(bool multi)
{
    multiLine_ = multi;
    // The cast holds because edit_ is the BoxEditor made in the constructor.
    static_cast<BoxEditor*>(edit_)->singleLine = !multi;
    edit_->setLineWrapMode(multi ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit_->setVerticalScrollBarPolicy(multi ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit_->setTabChangesFocus(!multi);
    // No document margin in single-line mode, so the one line fits the editor's exact height.
    edit_->document()->setDocumentMargin(multi ? 4 : 0);
    placeEditor();
}

void EditboxEx::setTextMargins(const QMargins& m)
{
    margins_ = m;
    placeEditor();
}

void EditboxEx::placeEditor()
{
    const qreal scale = FormScale(this);
    QRect area =
        rect()
            .adjusted(kEditLeft, kEditTopBottom, -kEditRight, -kEditTopBottom)
            .marginsRemoved(QMargins(qRound(margins_.left() * scale), qRound(margins_.top() * scale),
                                     qRound(margins_.right() * scale), qRound(margins_.bottom() * scale)));
    if (!multiLine_) {
        // A line that is wider than the box is painted smaller, as far as 70 %, before it
        // scrolls: a short name stays whole in a narrow box.
        QFont f = ScaledFont(this);
        const int room = area.width() - 2; // the cursor
        const int needed = QFontMetrics(f).horizontalAdvance(edit_->toPlainText());
        if (needed > room && room > 0) {
            const int full = QFontInfo(f).pixelSize();
            // The font shrinks to fit but not below 70%: full 20, room 100 and needed 200 give 10,
            // raised to 14.
            f.setPixelSize(qMax(full * 7 / 10, full * room / needed));
        }
        // The font is set only when it differs, since this runs on every text change.
        if (edit_->font() != f)
            edit_->setFont(f);
        // Exactly one line tall, in the middle: the line neither clips nor scrolls away.
        const int line = QFontMetrics(f).lineSpacing();
        // With height 40 and line spacing 22, the editor is placed at top 9 and 22 tall.
        area.setTop(qMax(0, (height() - line) / 2));
        area.setHeight(qMin(line, height()));
    } else if (const QFont f = ScaledFont(this); edit_->font() != f) {
        edit_->setFont(f);
    }
    edit_->setGeometry(area);
}

void EditboxEx::resizeEvent(QResizeEvent*) { placeEditor(); }

void EditboxEx::mousePressEvent(QMouseEvent* e)
{
    // The panel's margin is part of the box.
    if (IsLeftPress(e) && edit_->isEnabled())
        edit_->setFocus(Qt::MouseFocusReason);
    // The press is ignored so that it also reaches the parent.
    e->ignore();
}

void EditboxEx::keyPressEvent(QKeyEvent* e) { forwardKey(e); }

void EditboxEx::keyReleaseEvent(QKeyEvent* e) { forwardKey(e); }

void EditboxEx::forwardKey(QKeyEvent* e)
{
    // A key the editor leaves comes back up through this box: it goes on to the ancestors
    // from inside the forwarding, so here it ends.
    if (forwarding_) {
        e->ignore();
        return;
    }
    forwarding_ = true;
    QCoreApplication::sendEvent(edit_, e);
    forwarding_ = false;
    e->accept();
}

// The box accepts input-method events, so composed text is handed on to the editor.
void EditboxEx::inputMethodEvent(QInputMethodEvent* e) { QCoreApplication::sendEvent(edit_, e); }

void EditboxEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is highlighted only while an editable editor has the focus.
    const bool focused = edit_->hasFocus() && !edit_->isReadOnly();
    p.setPen(QPen(QColor(255, 214, 96, focused ? 235 : 160), focused ? 2.0 : 1.4));
    p.setBrush(QColor(45, 0, 0, 150));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void EditboxEx::changeEvent(QEvent* e)
{
    // The editor's style sheet stops the font from propagating by itself.
    if (e->type() == QEvent::FontChange)
        placeEditor();
    QWidget::changeEvent(e);
}

bool EditboxEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true stops Return and Enter before the editor, so no line break can be
            // typed into a single-line box.
            if (!multiLine_ && (key == Qt::Key_Return || key == Qt::Key_Enter))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
