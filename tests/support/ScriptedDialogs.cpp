/*
 * Stands in for the program's boxes and file dialogs: each call runs the pending whileOpen hook,
 * notes what was asked, and answers from the scripted queues, falling back to defaultAnswer or an
 * empty choice.
 */
#include "tests/support/ScriptedDialogs.h"

#include <utility>

void ScriptedDialogs::runWhileOpen()
{
    if (whileOpen)
        std::exchange(whileOpen, {})();
}

int ScriptedDialogs::ShowMessageBox(const QByteArray& text, int style, const QByteArray& title)
{
    runWhileOpen();
    shown.append({text, style, title});
    // takeFirst uses up the scripted answers in order.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

QString ScriptedDialogs::chooseOpenFile(const QByteArray&, const QString& filter)
{
    runWhileOpen();
    ++fileDialogsShown;
    filters.append(filter);
    return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
}

QStringList ScriptedDialogs::chooseOpenFiles(const QByteArray& title, const QString& filter)
{
    runWhileOpen();
    multiFileDialogTitles.append(title);
    filters.append(filter);
    return chosenFileLists.isEmpty() ? QStringList() : chosenFileLists.takeFirst();
}
