#include "kit/EditboxEx.h"

#include "common/GbkText.h"
#include "kit/Paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace Qt::StringLiterals;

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
        text.replace(u"\r\n"_s, u" "_s);
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
        text.replace(QChar::LineSeparator, u' ');
        text.replace(QChar::ParagraphSeparator, u' ');
        insertPlainText(text);
    }
};

constexpr int kEditLeft = 6, kEditRight = 4, kEditTopBottom = 5;
} // namespace

EditboxEx::EditboxEx(QWidget* parent) : QWidget(parent), edit_(new BoxEditor(this))
{
    edit_->setFrameShape(QFrame::NoFrame);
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
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setAttribute(Qt::WA_InputMethodEnabled);
    fillTimer_.setSingleShot(true);
    fillTimer_.setInterval(0);
    connect(&fillTimer_, &QTimer::timeout, this, &EditboxEx::fillSome);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!multiLine_)
            placeEditor();
    });
    placeEditor();
}

namespace {
// About as much text as the editor takes in a few milliseconds.
constexpr qsizetype kFillChars = 16 * 1024;

QString editorText(const QByteArray& gbk)
{
    QString text = gbkToText(gbk);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

QByteArray EditboxEx::text() const
{
    QString text = edit_->toPlainText();
    text += QStringView(unshown_).mid(unshownFrom_);
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u"\n"_s, u"\r\n"_s);
    return textToGbk(text);
}

void EditboxEx::setText(const QByteArray& gbk)
{
    QString text = editorText(gbk);
    unshown_.clear();
    unshownFrom_ = 0;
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
    const QString text = editorText(gbk);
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
    if (unshownFrom_ >= unshown_.size() || !isVisible())
        return;
    qsizetype cut = unshown_.size();
    if (cut - unshownFrom_ > kFillChars) {
        cut = unshown_.lastIndexOf(u'\n', unshownFrom_ + kFillChars) + 1;
        if (cut <= unshownFrom_)
            cut = unshownFrom_ + kFillChars;
    }
    QTextDocument* document = edit_->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    appendToEditor(unshown_.mid(unshownFrom_, cut - unshownFrom_));
    document->setUndoRedoEnabled(undo);
    unshownFrom_ = cut;
    if (unshownFrom_ < unshown_.size()) {
        fillTimer_.start();
    } else {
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
    static_cast<BoxEditor*>(edit_)->singleLine = !multi;
    edit_->setLineWrapMode(multi ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit_->setVerticalScrollBarPolicy(multi ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit_->setTabChangesFocus(!multi);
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
    const qreal scale = formScale(this);
    QRect area =
        rect()
            .adjusted(kEditLeft, kEditTopBottom, -kEditRight, -kEditTopBottom)
            .marginsRemoved(QMargins(qRound(margins_.left() * scale), qRound(margins_.top() * scale),
                                     qRound(margins_.right() * scale), qRound(margins_.bottom() * scale)));
    if (!multiLine_) {
        // A line that is wider than the box is painted smaller, as far as 70 %, before it
        // scrolls: a short name stays whole in a narrow box.
        QFont f = scaledFont(this);
        const int room = area.width() - 2; // the cursor
        const int needed = QFontMetrics(f).horizontalAdvance(edit_->toPlainText());
        if (needed > room && room > 0) {
            const int full = QFontInfo(f).pixelSize();
            f.setPixelSize(qMax(full * 7 / 10, full * room / needed));
        }
        if (edit_->font() != f)
            edit_->setFont(f);
        // Exactly one line tall, in the middle: the line neither clips nor scrolls away.
        const int line = QFontMetrics(f).lineSpacing();
        area.setTop(qMax(0, (height() - line) / 2));
        area.setHeight(qMin(line, height()));
    } else if (const QFont f = scaledFont(this); edit_->font() != f) {
        edit_->setFont(f);
    }
    edit_->setGeometry(area);
}

void EditboxEx::resizeEvent(QResizeEvent*) { placeEditor(); }

void EditboxEx::mousePressEvent(QMouseEvent* e)
{
    // The panel's margin is part of the box.
    if (isLeftPress(e) && edit_->isEnabled())
        edit_->setFocus(Qt::MouseFocusReason);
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

void EditboxEx::inputMethodEvent(QInputMethodEvent* e) { QCoreApplication::sendEvent(edit_, e); }

void EditboxEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
