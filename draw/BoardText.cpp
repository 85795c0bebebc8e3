#include "draw/BoardText.h"

#include "common/GbkText.h"

namespace {
const QByteArray kLineBreak = "\r\n\r\n";
}

namespace BoardText {

QByteArray title() { return gbk(u" 幸运星榜单"); }

QByteArray listCaption() { return gbk(u"本次中奖名单"); }

QByteArray headingLine(const QByteArray& itemName) { return kLineBreak + itemName; }

QByteArray winnerLine(qint32 drawn, const QByteArray& winner)
{
    return kLineBreak + QByteArray::number(drawn) + gbk(u"、") + winner;
}

std::optional<QByteArray> lastHeading(const QByteArray& board)
{
    // Winner lines are "<count>、<name>"; any other line after the title is a heading.
    const QByteArray comma = gbk(u"、");
    const auto isWinnerLine = [&comma](QByteArrayView line) {
        qsizetype digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        return digits > 0 && line.sliced(digits).startsWith(comma);
    };
    // From the end back, line by line; a line ends where the next line break begins.
    for (qsizetype end = board.size(); end >= kLineBreak.size();) {
        const qsizetype start = board.lastIndexOf(kLineBreak, end - kLineBreak.size());
        if (start < 0)
            return std::nullopt; // only the title is left
        const QByteArrayView line =
            QByteArrayView(board).sliced(start + kLineBreak.size(), end - start - kLineBreak.size());
        if (!isWinnerLine(line))
            return line.toByteArray();
        end = start;
    }
    return std::nullopt;
}

QByteArray listLine(const QByteArray& winner) { return kLineBreak + winner; }

QByteArray closingLine(int item, const QByteArray& itemName, const QByteArray& lastWinner, qint64 sinceSaved)
{
    if (item == 1)
        return kLineBreak + gbk(u"   恭喜") + lastWinner + gbk(u"荣获") + itemName + gbk(u"。");
    return kLineBreak + gbk(u"   恭喜以上") + QByteArray::number(sinceSaved) + gbk(u"位荣获") + itemName +
           gbk(u"。");
}

} // namespace BoardText
