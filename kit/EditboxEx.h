#pragma once

#include <QByteArray>
#include <QMargins>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;

// A text box on a rounded, semi-transparent panel; multi-line by default. Line ends read
// as "\r\n". Keys sent to the box go to its editor, as they do once a click has focused it.
// A long text in a read-only box reaches the editor in pieces while the box is shown; text()
// gives all of it at once all the same.
class EditboxEx : public QWidget {
    Q_OBJECT
public:
    explicit EditboxEx(QWidget* parent = nullptr);
    QByteArray text() const;
    void setText(const QByteArray& gbk);
    // Adds to the end without laying out the text before it again.
    void appendText(const QByteArray& gbk);
    bool isReadOnly() const;
    void setReadOnly(bool ro);
    bool isMultiLine() const { return multiLine_; }
    // Single-line: one line, vertically centred, no wrapping or scroll bars; Enter inserts
    // nothing, Tab moves on to the next box, and pasted or dropped line breaks become blanks.
    void setMultiLine(bool multi);
    // Room kept free for the text inside the box's edges (in form pixels, scaled with the box),
    // where something else stands over the box.
    QMargins textMargins() const { return margins_; }
    void setTextMargins(const QMargins& m);
    QPlainTextEdit* editor() const { return edit_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEditor();
    void forwardKey(QKeyEvent* e);
    void fillSome();
    void appendToEditor(const QString& text);

    QPlainTextEdit* edit_;
    QString unshown_; // text not yet in the editor, from unshownFrom_ on
    qsizetype unshownFrom_ = 0;
    QTimer fillTimer_;
    QMargins margins_;
    bool multiLine_ = true;
    bool forwarding_ = false;
};
