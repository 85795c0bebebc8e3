#pragma once

#include "platform/Dialogs.h"

#include <QList>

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

    QList<Shown> shown;
    QList<int> answers;
    int defaultAnswer = MsgAnswer::Ok;
};
