#include "stage/StageWindow.h"

#include "kit/ButtonEx.h"

// A round is under way from Start until its end or a restart. Winners the reload must not lose
// are replayed from the draw log, so idle is all it waits for.
bool StageWindow::isIdle() const { return !isDrawing() && !startButton_->isHidden(); }

void StageWindow::ReloadWhenIdle()
{
    reloadPending_ = true;
    applyPendingReload();
}

void StageWindow::applyPendingReload()
{
    if (!reloadPending_ || !isIdle())
        return;
    reloadPending_ = false;
    ReloadDrawSettings();
    emit pendingReloadDone();
}
