#pragma once

#include "platform/Dialogs.h"

class QWidget;

// Message boxes in the skin's red and gold, parented to the active window, their text sized to
// be read from afar.
class QtDialogs final : public Dialogs {
public:
    int ShowMessageBox(const QByteArray& text, int style, const QByteArray& title = {}) override;
    QString chooseOpenFile(const QByteArray& title, const QString& filter) override;
    QStringList chooseOpenFiles(const QByteArray& title, const QString& filter) override;
};

// Loads Qt's own Chinese texts (the file dialogs' "查找范围", "打开", ...), so that no English
// shows inside the program's windows. False when they are not installed.
bool loadQtChineseTexts();
