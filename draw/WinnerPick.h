#pragma once

class RandomSource;
class ParticipantRegister;

enum class PickResult {
    Picked,         // the cursor is on the winner
    NobodyEligible, // every participant is marked, or there is none
    ReadFailed,     // the register could not be read; its errorString() says why
};

// Picks a participant without the winner mark, uniformly among them, from the open register.
// Always ends: random tries first, and when they keep landing on marked participants the
// unmarked ones are listed and one of them is chosen.
PickResult pickWinner(ParticipantRegister& participants, RandomSource& random);
