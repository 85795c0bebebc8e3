#pragma once

#include "common/GbkText.h"

#include <QByteArray>
#include <QList>

struct Participant {
    QByteArray 姓名;
    QByteArray 备注;
    QByteArray 照片;
};

// The fields of a participant record, numbered by their position in the record.
enum class ParticipantField { 姓名 = 1, 备注 = 2, 照片 = 3 };

// Field names (GBK) and size of the participant database, in record order.
inline const QList<QByteArray>& participantFieldNames()
{
    static const QList<QByteArray> names{gbk(u"姓名"), gbk(u"备注"), gbk(u"照片")};
    return names;
}
constexpr int kParticipantFieldSize = 20;
