#pragma once

#include "common/ProgramDir.h"
#include "kit/QtDialogs.h"
#include "kit/WindowLoader.h"
#include "platform/PhotoCache.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "platform/Sound.h"
#include "stage/StageContext.h"

#include <QString>

// The program's services and state over its directory, as its start builds them; they live as
// long as this object. A QApplication must exist first.
class Program {
public:
    explicit Program(const QString& runDirectory);
    // Loads the stage as the first window; false when it cannot be loaded.
    bool start();
    WindowLoader& windows() { return windows_; }

private:
    ProgramDir dir_;
    RecordDb db_;
    SdlSound sound_;
    RandomSource random_;
    QtDialogs dialogs_;
    WindowLoader windows_;
    PhotoCache photos_;
    StageContext context_;
};
