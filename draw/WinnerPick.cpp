#include "draw/WinnerPick.h"

#include "draw/ParticipantRegister.h"
#include "platform/Random.h"

#include <QList>

namespace {
// Random tries before the unmarked participants are listed outright; both ways are uniform.
constexpr int kPickTries = 64;
} // namespace

PickResult pickWinner(ParticipantRegister& participants, RandomSource& random)
{
    // A read that failed must never pass for "not marked" or "nobody left".
    random.RandomSeed();
    const int count = participants.count();
    if (count < 0)
        return PickResult::ReadFailed;
    for (int attempt = 0; attempt < kPickTries && count > 0; ++attempt) {
        participants.goTo(random.RandomInRange(1, count));
        bool read = true;
        const bool marked = participants.isMarked(&read);
        if (!read)
            return PickResult::ReadFailed;
        if (!marked)
            return PickResult::Picked;
    }
    if (count == 0)
        return PickResult::NobodyEligible;

    QList<int> unmarked;
    if (!participants.scan(1, [&unmarked](int number, const Participant&, bool marked) {
            if (!marked)
                unmarked.append(number);
            return true;
        }))
        return PickResult::ReadFailed;
    if (unmarked.isEmpty())
        return PickResult::NobodyEligible;
    participants.goTo(unmarked[random.RandomInRange(0, int(unmarked.size()) - 1)]);
    return PickResult::Picked;
}
