#pragma once

#include <QByteArray>
#include <array>

struct PrizeItem {
    QByteArray 项目名称;
    qint16 名额 = 0;
    qint16 单次名额 = 0;
    qint32 已抽名额 = 0;
    QByteArray 奖品;
};

// Items 1 to 5; prizeItems[k - 1] is item k.
using PrizeItems = std::array<PrizeItem, 5>;
