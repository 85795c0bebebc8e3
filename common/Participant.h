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
inline const QList<QByteArray>& ParticipantFieldNames()
{
    static const QList<QByteArray> names{Gbk(u"姓名"), Gbk(u"备注"), Gbk(u"照片")};
    return names;
}
constexpr int kParticipantFieldSize = 20;
