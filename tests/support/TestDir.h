#pragma once

#include "common/ProgramDir.h"

#include <QTemporaryDir>

// A program directory of its own for one test.
struct TestDir {
    QTemporaryDir tmp;
    ProgramDir dir{tmp.path()};
};
