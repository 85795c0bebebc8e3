#pragma once

#include <QByteArray>
#include <QList>
#include <array>

// "setting.ini": its sections, keys, option values and the defaults of a reset, in one place
// for the stage, the settings window and the tests. Everything is GBK bytes as on disk.

struct SettingsKeys {
    // Keys of an item section.
    QByteArray 项目名称, 名额, 单次名额, 已抽名额, 奖品;
    // The options section and its keys.
    QByteArray 抽奖, 抽奖方式, 抽奖形式, 抽奖速度, 活动语句;
};
const SettingsKeys& Keys();

// The section of prize item 1..5: "项目0" .. "项目4".
QByteArray ItemSection(int item);

// The four keys a settings row edits, in the order they are read and written.
const std::array<QByteArray, 4>& RowKeys();

// Option values, compared as exact texts.
namespace NoRepeatValue {
inline const QByteArray WithinItem = "1";
inline const QByteArray AcrossItems = "2";
} // namespace NoRepeatValue
namespace DisplayValue {
inline const QByteArray Name = "1";
inline const QByteArray Photo = "2";
inline const QByteArray Remark = "3";
} // namespace DisplayValue
namespace SpeedValue {
inline const QByteArray Fast = "50";
inline const QByteArray Normal = "100";
inline const QByteArray Slow = "200";
} // namespace SpeedValue

struct SettingsDefaults {
    // Per item 1..5, the texts of RowKeys() in order.
    std::array<std::array<QByteArray, 4>, 5> rows;
    QByteArray noRepeat, display, speed, slogan;
};
const SettingsDefaults& Defaults();
