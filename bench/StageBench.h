#pragma once

#include "bench/BenchFiles.h"
#include "common/ProgramDir.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "stage/StageContext.h"
#include "stage/StageWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <memory>

// The services a stage runs over, made as the tests make them (recorded sound, scripted boxes),
// in a program directory of its own in the place; a benchmark of the stage lays out its files and
// builds the stage.
struct StageBench {
    QTemporaryDir tmp;
    ProgramDir dir{tmp.path()};
    RecordDb db;
    RecordingSound sound;
    RandomSource random; // seeded from the system, as the program's is, so RandomSeed does its work
    ScriptedDialogs dialogs;
    StageContext ctx{{dir, db, sound, random, dialogs}};
    std::unique_ptr<StageWindow> stage;

    StageBench(BenchPlace place, const QString& name) : tmp(benchDirTemplate(place, name)) {}
};
