#pragma once

class RandomSource;
class RecordDb;

enum class PickResult {
    Picked,         // the cursor is on the winner
    NobodyEligible, // every record is marked, or there is none
    ReadFailed,     // the register could not be read; lastError() says why
};

// Picks a record without the winner mark, uniformly among them, from the current database.
// Always ends: random tries first, and when they keep landing on marked records the unmarked
// ones are listed and one of them is chosen.
PickResult PickWinner(RecordDb& db, RandomSource& random);
