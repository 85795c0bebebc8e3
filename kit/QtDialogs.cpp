#include "kit/QtDialogs.h"

#include "common/GbkText.h"
#include "kit/KitFont.h"
#include "kit/MessageBoxStyle.h"
#include "kit/Paint.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// The text's height on a window of the stage's design height; a box over a taller window (the
// stage at full screen on a projector) grows with it, so it reads as well from the back.
constexpr int kTextPx = 22;
constexpr int kDesignHeight = 540;
constexpr double kLargest = 3.0;

double boxScale(const QWidget* owner)
{
    return owner ? qBound(1.0, owner->height() / double(kDesignHeight), kLargest) : 1.0;
}

QString skinSheet(double scale)
{
    const auto px = [scale](int n) { return QString::number(int(std::lround(n * scale))); };
    return uR"(
        QMessageBox { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #96101A, stop: 1 #5A0008);
                      border: %1px solid rgba(255, 214, 96, 210); }
        QMessageBox QLabel { color: #FFF6E2; font-size: %2px; }
        QMessageBox QPushButton { color: #4A0A00; font-size: %3px; font-weight: bold; min-width: %4px;
                                  padding: %5px %6px; border: 1px solid #7A2800; border-radius: %7px;
                                  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                                              stop: 0 #FFE282, stop: 1 #D6961E); }
        QMessageBox QPushButton:hover { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                                                    stop: 0 #FFEDA8, stop: 1 #E8A82E); }
        QMessageBox QPushButton:pressed { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                                                      stop: 0 #D6961E, stop: 1 #FFE282); }
        QMessageBox QPushButton:focus { border: %8px solid #FFF6E2; }
    )"_s.arg(px(2), px(kTextPx), px(kTextPx - 2), px(96), px(6), px(18), px(8), px(2));
}

// QMessageBox wraps its text at a width of its own whatever the text's size, and sizes itself
// again on every layout request: this box takes the width its text was given and its height from it.
class SkinnedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        fitToText();
    }
    bool event(QEvent* e) override
    {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange)
            fitToText();
        return done;
    }

private:
    void fitToText()
    {
        auto* label = findChild<QLabel*>(u"qt_msgbox_label"_s);
        if (!label || label->minimumWidth() == 0)
            return;
        label->setWordWrap(true);
        const int width = layout()->totalMinimumSize().width();
        setFixedSize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                          : layout()->totalMinimumSize().height());
    }
};
} // namespace

int QtDialogs::ShowMessageBox(const QByteArray& text, int style, const QByteArray& title)
{
    QWidget* owner = QApplication::activeWindow();
    const double scale = boxScale(owner);
    // Outlives the box, which only borrows it.
    MessageBoxStyle look(int(std::lround(kTextPx * 2.4 * scale)));
    SkinnedMessageBox box(owner);
    box.setStyle(&look);
    box.setFont(kitFont({u"微软雅黑", 16}));
    box.setStyleSheet(skinSheet(scale));
    switch (style & 0xF0) {
    case MsgStyle::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgStyle::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgStyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    box.setWindowTitle(title.isEmpty() ? u"信息："_s : gbkToText(title));
    QString shown = gbkToText(text);
    shown.replace(u"\r\n"_s, u"\n"_s);
    // Plain text: names typed by users must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    // The box would wrap its text at one width whatever the text's size: the width grows with it.
    if (auto* label = box.findChild<QLabel*>(u"qt_msgbox_label"_s)) {
        QFont textFont = box.font();
        textFont.setPixelSize(int(std::lround(kTextPx * scale)));
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().width() * 8 / 10 - look.iconSize()
                                : std::numeric_limits<int>::max();
        label->setMinimumWidth(messageTextWidth(textFont, shown, room));
    }

    switch (style & 0xF) {
    case MsgStyle::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgStyle::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    // The program's own Chinese captions, whatever translations are installed.
    if (QAbstractButton* b = box.button(QMessageBox::Ok))
        b->setText(u"确定"_s);
    if (QAbstractButton* b = box.button(QMessageBox::Cancel))
        b->setText(u"取消"_s);
    if (QAbstractButton* b = box.button(QMessageBox::Yes))
        b->setText(u"是"_s);
    if (QAbstractButton* b = box.button(QMessageBox::No))
        b->setText(u"否"_s);

    // Words alone: the platform's small button pictures would be lost at this size.
    for (QAbstractButton* b : box.buttons())
        b->setIcon(QIcon());

    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        // Closed some other way: the answer that declines.
        switch (style & 0xF) {
        case MsgStyle::OkCancel:
            return MsgAnswer::Cancel;
        case MsgStyle::YesNo:
            return MsgAnswer::No;
        default:
            return MsgAnswer::Ok;
        }
    }
}

QString QtDialogs::chooseOpenFile(const QByteArray& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), gbkToText(title), QString(), filter);
}

QStringList QtDialogs::chooseOpenFiles(const QByteArray& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), gbkToText(title), QString(), filter);
}

bool loadQtChineseTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
