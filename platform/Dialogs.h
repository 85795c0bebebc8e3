#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Message-box styles: icon plus buttons, as the stage and the other windows use them.
namespace MsgStyle {
constexpr int Ok = 0;
constexpr int OkCancel = 1;
constexpr int YesNo = 4;
constexpr int Stop = 16;
constexpr int Question = 32;
constexpr int Warning = 48;
constexpr int Information = 64;
} // namespace MsgStyle

// Answers of a message box.
namespace MsgAnswer {
constexpr int Ok = 0;
constexpr int Cancel = 1;
constexpr int Yes = 5;
constexpr int No = 6;
} // namespace MsgAnswer

// Message boxes and file dialogs go through this, so tests can script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box; texts are GBK, an empty title shows the default "信息：". Returns one of MsgAnswer.
    virtual int ShowMessageBox(const QByteArray& text, int style, const QByteArray& title = {}) = 0;
    // A file-open dialog for one existing file (title GBK, filter in Qt's "text (*.x)" form);
    // the full path chosen, or empty on Cancel.
    virtual QString chooseOpenFile(const QByteArray& title, const QString& filter) = 0;
    // The same for any number of existing files: the full paths chosen, empty on Cancel.
    virtual QStringList chooseOpenFiles(const QByteArray& title, const QString& filter) = 0;
};
