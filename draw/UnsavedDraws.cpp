#include "draw/UnsavedDraws.h"

#include "draw/BoardText.h"

#include <algorithm>

bool UnsavedDraws::any() const
{
    return restart || board || std::any_of(counts.cbegin(), counts.cend(), [](bool c) { return c; });
}

void UnsavedDraws::merge(const UnsavedDraws& other)
{
    restart = restart || other.restart;
    board = board || other.board;
    roundEnded = roundEnded || other.roundEnded;
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = counts[i] || other.counts[i];
}

UnsavedDraws replayDrawLog(const QList<DrawLogEntry>& log, QByteArray& board, PrizeItems& items)
{
    UnsavedDraws unsaved;
    qsizetype first = 0;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].item == 0)
            first = i + 1;
    }
    if (first > 0) {
        unsaved.restart = true;
        unsaved.board = true;
        board = BoardText::title();
        for (PrizeItem& item : items)
            item.已抽名额 = 0;
    }

    QList<const DrawLogEntry*> winners;
    for (qsizetype i = first; i < log.size(); ++i) {
        if (log[i].item >= 1 && log[i].item <= int(items.size()))
            winners.append(&log[i]);
    }
    // The board is only ever written whole, with every line logged until then, so it holds a
    // leading run of the logged lines or none of them. The longest run it ends with is there.
    QByteArray lines;
    for (const DrawLogEntry* w : winners)
        lines += w->boardLines;
    qsizetype held = winners.size();
    qsizetype heldBytes = lines.size();
    while (held > 0 && !board.endsWith(QByteArrayView(lines).first(heldBytes))) {
        --held;
        heldBytes -= winners[held]->boardLines.size();
    }
    board += QByteArrayView(lines).sliced(heldBytes);

    for (const DrawLogEntry* w : winners) {
        items[w->item - 1].已抽名额 = w->drawn;
        unsaved.counts[w->item - 1] = true;
        unsaved.board = true;
    }
    unsaved.roundEnded = !log.isEmpty() && log.last().item < 0;
    return unsaved;
}
