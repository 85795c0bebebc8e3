#pragma once

#include "common/ProgramDir.h"
#include "kit/ProgramEvents.h"

class RecordDb;
class SoundOutput;
class RandomSource;
class Dialogs;
class WindowLoader;
class PhotoCache;

// The program's services, handed to every window. Tests build one over a temporary directory
// with a recording sound, a seeded random source and scripted dialogs.
struct ProgramContext {
    ProgramDir dir;
    RecordDb& db;
    SoundOutput& sound;
    RandomSource& random;
    Dialogs& dialogs;
    // Opens and closes the program's windows; tests without other windows leave it unset.
    WindowLoader* windows = nullptr;
    // The photos decoded at the photo frame's size; without it the photo files are shown as they are.
    PhotoCache* photoCache = nullptr;
    ProgramEvents events{};
};
