#include "kit/QtDialogs.h"

#include "common/GbkText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

int QtDialogs::ShowMessageBox(const QByteArray& text, int style, const QByteArray& title)
{
    QMessageBox box(QApplication::activeWindow());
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
    box.setWindowTitle(title.isEmpty() ? u"信息："_s : GbkToText(title));
    QString shown = GbkToText(text);
    shown.replace(u"\r\n"_s, u"\n"_s);
    // Plain text: names typed by users must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);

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

QString QtDialogs::ChooseOpenFile(const QByteArray& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), GbkToText(title), QString(), filter);
}

QStringList QtDialogs::ChooseOpenFiles(const QByteArray& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), GbkToText(title), QString(), filter);
}
