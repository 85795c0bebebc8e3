#pragma once

#include "kit/ProgramContext.h"
#include "stage/StageState.h"

// The stage's context: the program's services and the state every stage window works on.
struct StageContext : ProgramContext {
    StageState state = InitGlobals();
};
