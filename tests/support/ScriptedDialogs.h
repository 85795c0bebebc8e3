#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>

#include <functional>

// Records every box shown and answers from a script (Ok, or the default answer when the
// script is used up).
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QByteArray text;
        int style;
        QByteArray title;
    };
    int ShowMessageBox(const QByteArray& text, int style, const QByteArray& title = {}) override;
    // Answers with the next scripted path; empty (Cancel) when the script is used up.
    QString chooseOpenFile(const QByteArray& title, const QString& filter) override;
    // Answers with the next scripted list of paths and notes the title; empty (Cancel) when the
    // script is used up.
    QStringList chooseOpenFiles(const QByteArray& title, const QString& filter) override;

    // Runs once inside the next box or dialog, as the stage's timers do while one is open.
    std::function<void()> whileOpen;

    QList<Shown> shown;
    QList<int> answers;
    int defaultAnswer = MsgAnswer::Ok;
    QList<QString> chosenFiles;
    int fileDialogsShown = 0;
    QList<QStringList> chosenFileLists;
    QList<QByteArray> multiFileDialogTitles;
    QStringList filters; // of every file dialog, in order

private:
    void runWhileOpen();
};
