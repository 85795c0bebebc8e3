#include "draw/BoardText.h"

#include "common/GbkText.h"

namespace {
const QByteArray kLineBreak = "\r\n\r\n";
}

namespace BoardText {

QByteArray title() { return Gbk(u" 幸运星榜单"); }

QByteArray listCaption() { return Gbk(u"本次中奖名单"); }

QByteArray headingLine(const QByteArray& itemName) { return kLineBreak + itemName; }

QByteArray winnerLine(qint32 drawn, const QByteArray& winner)
{
    return kLineBreak + QByteArray::number(drawn) + Gbk(u"、") + winner;
}

QByteArray listLine(const QByteArray& winner) { return kLineBreak + winner; }

QByteArray closingLine(int item, const QByteArray& itemName, const QByteArray& lastWinner, qint64 sinceSaved)
{
    if (item == 1)
        return kLineBreak + Gbk(u"   恭喜") + lastWinner + Gbk(u"荣获") + itemName + Gbk(u"。");
    return kLineBreak + Gbk(u"   恭喜以上") + QByteArray::number(sinceSaved) + Gbk(u"位荣获") + itemName +
           Gbk(u"。");
}

} // namespace BoardText
