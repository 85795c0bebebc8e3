#pragma once

#include "common/ProgramDir.h"
#include "stage/StageState.h"

class RecordDb;
class SoundOutput;
class RandomSource;
class Dialogs;
class WindowLoader;
class PhotoCache;

// The program's state and services, handed to the windows. Tests build one over a temporary
// directory with a recording sound, a seeded random source and scripted dialogs.
struct StageContext {
    ProgramDir dir;
    RecordDb& db;
    SoundOutput& sound;
    RandomSource& random;
    Dialogs& dialogs;
    StageState state = InitGlobals();
    // Opens and closes the program's windows; tests without other windows leave it unset.
    WindowLoader* windows = nullptr;
    // The photos decoded at the photo frame's size; without it the photo files are shown as they are.
    PhotoCache* photoCache = nullptr;
};
