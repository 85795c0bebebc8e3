#pragma once

#include "draw/DrawSession.h"
#include "kit/ProgramContext.h"
#include "stage/StageState.h"

// The stage's context: the program's services, the event's draws and what the stage shows beside
// them; every stage window works on the same.
struct StageContext : ProgramContext {
    StageState state = InitGlobals();
    DrawSession session{dir, db, random, dialogs};
};
