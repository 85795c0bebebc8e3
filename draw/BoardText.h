#pragma once

#include <QByteArray>

#include <optional>

// The texts of the winners board "中奖名单.txt" and of the round's winners list, as GBK bytes.
// Every line is appended as "\r\n\r\n" followed by the line, so a text never ends with a line end.
namespace BoardText {

// The board after a restart or the register's initialise.
QByteArray title();
// The round's winners list before its first winner.
QByteArray listCaption();
// The item's heading line on the board.
QByteArray headingLine(const QByteArray& itemName);
// A winner's line on the board: the item's drawn count with this winner, "、", the name.
QByteArray winnerLine(qint32 drawn, const QByteArray& winner);
// The last heading line of a board, or of lines appended to one: a round's first winner comes
// under its item's heading unless this is already it. Nothing for a board without one (a new
// board, or one after a restart).
std::optional<QByteArray> lastHeading(const QByteArray& board);
// A winner's line in the round's winners list.
QByteArray listLine(const QByteArray& winner);
// The winners list's closing line. Item 1 names its winner; the others count the winners drawn
// since the item's count was last saved.
QByteArray closingLine(int item, const QByteArray& itemName, const QByteArray& lastWinner, qint64 sinceSaved);

} // namespace BoardText
