#include "tests/support/ScriptedDialogs.h"

int ScriptedDialogs::ShowMessageBox(const QByteArray& text, int style, const QByteArray& title)
{
    shown.append({text, style, title});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

QString ScriptedDialogs::ChooseOpenFile(const QByteArray&, const QString&)
{
    ++fileDialogsShown;
    return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
}

QStringList ScriptedDialogs::ChooseOpenFiles(const QByteArray& title, const QString&)
{
    multiFileDialogTitles.append(title);
    return chosenFileLists.isEmpty() ? QStringList() : chosenFileLists.takeFirst();
}
