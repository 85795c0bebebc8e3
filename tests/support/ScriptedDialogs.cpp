#include "tests/support/ScriptedDialogs.h"

int ScriptedDialogs::ShowMessageBox(const QByteArray& text, int style, const QByteArray& title)
{
    shown.append({text, style, title});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}
