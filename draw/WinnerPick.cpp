#include "draw/WinnerPick.h"

#include "platform/Random.h"
#include "platform/RecordDb.h"

#include <QList>

namespace {
// Random tries before the unmarked records are listed outright; both ways are uniform.
constexpr int kPickTries = 64;
} // namespace

PickResult PickWinner(RecordDb& db, RandomSource& random)
{
    // A read that failed must never pass for "not marked" or "nobody left".
    const auto readFailed = [&db] { return !db.lastError().isEmpty(); };
    db.clearLastError();
    random.RandomSeed();
    const int count = db.RecordDbCount();
    if (count < 0 || readFailed())
        return PickResult::ReadFailed;
    for (int attempt = 0; attempt < kPickTries && count > 0; ++attempt) {
        db.RecordDbGoTo(random.RandomInRange(1, count));
        const bool marked = db.RecordDbIsDeleted();
        if (readFailed())
            return PickResult::ReadFailed;
        if (!marked)
            return PickResult::Picked;
    }
    if (count == 0)
        return PickResult::NobodyEligible;

    QList<int> unmarked;
    db.RecordDbGoFirst();
    db.RecordDbFind([&unmarked](const RecordView& r) {
        if (!r.deleted)
            unmarked.append(r.number);
        return false;
    });
    if (readFailed())
        return PickResult::ReadFailed;
    if (unmarked.isEmpty())
        return PickResult::NobodyEligible;
    db.RecordDbGoTo(unmarked[random.RandomInRange(0, int(unmarked.size()) - 1)]);
    return PickResult::Picked;
}
