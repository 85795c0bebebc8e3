#include "common/GbkText.h"
#include "draw/SettingsTable.h"
#include "kit/Components.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "stage/StageWindow.h"

// A round is under way from Start until its end or a restart: the timers run, or the reveal
// stopped short (too few candidates left) and Start stays hidden until the restart.
bool StageWindow::isIdle() const {
    return rollTimer_->period() == 0 && revealTimer_->period() == 0 && !startButton_->isHidden();
}

// After a round end that could not write its files, a reload would take the round's winners
// off the stage; the request then waits for a round end or restart that could.
bool StageWindow::filesHoldStage() const {
    if (ReadWholeFile(ctx_.dir.boardFile()) != board_->text())
        return false;
    const int k = st_.selectedItem;
    return k < 1 || k > 5 ||
           ToInt(IniReadKey(ctx_.dir.settingsFile(), ItemSection(k), Keys().已抽名额)) ==
               st_.prizeItems[k - 1].已抽名额;
}

void StageWindow::ReloadWhenIdle() {
    reloadPending_ = true;
    applyPendingReload();
}

void StageWindow::applyPendingReload() {
    if (!reloadPending_ || !isIdle() || !filesHoldStage())
        return;
    reloadPending_ = false;
    ReloadDrawSettings();
    emit pendingReloadDone();
}
