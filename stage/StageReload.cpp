#include "stage/StageWindow.h"

#include "kit/ButtonEx.h"

#include <QCloseEvent>

// A round is under way from Start until its end or a restart. Winners the reload must not lose
// are replayed from the draw log, so idle is all it waits for.
bool StageWindow::isIdle() const { return !isDrawing() && !startButton_->isHidden(); }

void StageWindow::ReloadWhenIdle()
{
    reloadPending_ = true;
    applyPendingReload();
    if (reloadPending_)
        emit ctx_.events.settingsDeferred();
}

void StageWindow::applyPendingReload()
{
    if (!reloadPending_ || !isIdle())
        return;
    reloadPending_ = false;
    ReloadDrawSettings();
    emit ctx_.events.settingsTaken();
}

// A closed stage only waits to be deleted; the next stage loaded reads the file.
void StageWindow::closeEvent(QCloseEvent* event)
{
    WindowEx::closeEvent(event);
    if (event->isAccepted())
        disconnect(&ctx_.events, &ProgramEvents::settingsSaved, this, &StageWindow::ReloadWhenIdle);
}
