#pragma once

#include "common/PrizeItem.h"
#include "draw/DrawLog.h"

#include <QList>
#include <QString>
#include <array>

// What the stage has shown that "setting.ini" and "中奖名单.txt" may not hold yet. The same is in
// the database's draw log, written with each mark, so a crash loses none of it.
struct UnsavedDraws {
    bool restart = false;         // the five drawn counts are to be deleted
    std::array<bool, 5> counts{}; // items whose drawn count is to be written
    bool board = false;           // the board is to be written
    bool roundEnded = false;      // the latest round had ended: only its saving is missing
    bool any() const;
    void merge(const UnsavedDraws& other);
};

// A file the draws could not be saved to, and why (for the operator).
struct UnsavedFile {
    QString path;
    QString why;
};

// Brings a board and drawn counts as read from the files up to the draw log: a restart resets
// them to the title and 0, each logged winner's lines are appended unless the board already
// holds them (a board written before the log was emptied), and its count is taken; round ends are
// only told. Returns what is then still to be saved.
UnsavedDraws replayDrawLog(const QList<DrawLogEntry>& log, QByteArray& board, PrizeItems& items);
