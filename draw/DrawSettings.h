#pragma once

#include "common/PrizeItem.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// "setting.ini": the five prize items and the draw options, for the stage, the settings window
// and the tests. Everything is GBK bytes as on disk.

struct SettingsKeys {
    // Keys of an item section.
    QByteArray 项目名称, 名额, 单次名额, 已抽名额, 奖品;
    // The options section and its keys.
    QByteArray 抽奖, 抽奖方式, 抽奖形式, 抽奖速度, 活动语句;
};
const SettingsKeys& keys();

// The section of prize item 1..5: "项目0" .. "项目4".
QByteArray itemSection(int item);

// The four keys a settings row edits, in the order they are read and written.
const std::array<QByteArray, 4>& rowKeys();
// A row's texts by key, in rowKeys() order.
namespace RowColumn {
enum : int { 项目名称, 名额, 单次名额, 奖品 };
}

// The options. A choice's value is the number the file stores for it, as decimal text; a stored
// text stands for a choice only when it is that text exactly ("01" and "１" stand for none).

// Who may win again.
enum class NoRepeatMode : qint16 {
    WithinItem = 1,  // 单项奖不重复: an item's first winner clears every mark
    AcrossItems = 2, // 全部奖项不重复: nobody wins twice until the restart
};
// What the draw shows of a participant.
enum class DisplayMode : qint16 { Name = 1, Photo = 2, Remark = 3 };
// The rolling period in milliseconds.
enum class RollSpeed : qint16 { Fast = 50, Normal = 100, Slow = 200 };

template <class Option> struct OptionChoices;
template <> struct OptionChoices<NoRepeatMode> {
    static constexpr std::array all{NoRepeatMode::WithinItem, NoRepeatMode::AcrossItems};
};
template <> struct OptionChoices<DisplayMode> {
    static constexpr std::array all{DisplayMode::Name, DisplayMode::Photo, DisplayMode::Remark};
};
template <> struct OptionChoices<RollSpeed> {
    static constexpr std::array all{RollSpeed::Fast, RollSpeed::Normal, RollSpeed::Slow};
};

// The choice a number stands for, such as a mode the stage holds; none for any other number.
template <class Option> constexpr std::optional<Option> optionFromNumber(qint32 number)
{
    for (const Option choice : OptionChoices<Option>::all)
        if (qint32(choice) == number)
            return choice;
    return std::nullopt;
}

// Everything "setting.ini" says, read in one go.
struct DrawSettings {
    // Per item 1..5, the texts of rowKeys() as stored: the settings window shows and saves them
    // as they stand, the stage reads the numbers in them (prizeItem).
    std::array<std::array<QByteArray, 4>, 5> rows{};
    // Per item, 已抽名额 as stored; the stage alone writes it.
    std::array<QByteArray, 5> drawn{};
    // Each option; none when the file holds no choice for it.
    std::optional<NoRepeatMode> noRepeat;
    std::optional<DisplayMode> display;
    std::optional<RollSpeed> speed;
    // The number 抽奖速度 spells, which the stage rolls at: a file edited by hand may hold a
    // period that is none of the three speeds. 0 when it spells none. Never written: a save
    // writes the speed.
    qint32 rollPeriodMs = 0;
    QByteArray slogan;

    // One reading of the file; an absent or unreadable file reads as empty, and why, when given,
    // says why an unreadable one could not be read.
    static DrawSettings load(const QString& file, QString* why = nullptr);

    // Item k as the stage holds it: the numbers read from the texts, 名额 and 单次名额 in their
    // low 16 bits, absent keys "" and 0.
    PrizeItem prizeItem(int item) const;
    qint32 drawnCount(int item) const;

    // The settings window's save: every row text, each option that has a choice, the slogan;
    // stored in one go, so a save that fails leaves the file as it was. The drawn counts are
    // left as they are.
    bool save(const QString& file, QString* why = nullptr) const;
    // The round end's and the recovery's write of one item's drawn count.
    static bool writeDrawnCount(const QString& file, int item, qint32 drawn, QString* why = nullptr);
    // The restart's and the settings reset's deletion of all five drawn counts; why tells the
    // first that failed.
    static bool deleteDrawnCounts(const QString& file, QString* why = nullptr);
};

// The settings a reset puts into the settings window, for a save to write. No drawn counts.
const DrawSettings& defaults();
