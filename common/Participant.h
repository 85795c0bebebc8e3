#pragma once

#include <QByteArray>
#include <QList>

struct Participant {
    QByteArray 姓名;
    QByteArray 备注;
    QByteArray 照片;
};

// Field names and size of the participant database, in record order.
inline const QList<QByteArray>& ParticipantFieldNames()
{
    static const QList<QByteArray> names{QByteArray("姓名"), QByteArray("备注"), QByteArray("照片")};
    return names;
}
constexpr int kParticipantFieldSize = 20;
