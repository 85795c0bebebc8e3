#pragma once

#include <QtGlobal>

// What the draw shows of a participant, as "抽奖形式" stores it. Any other value shows nothing.
namespace DisplayMode {
constexpr qint16 Name = 1;
constexpr qint16 Photo = 2;
constexpr qint16 Remark = 3;
constexpr bool isKnown(qint16 mode) { return mode >= Name && mode <= Remark; }
} // namespace DisplayMode

// Who may win again, as "抽奖方式" stores it.
namespace NoRepeatMode {
constexpr qint16 WithinItem = 1;  // 单项奖不重复: an item's first winner clears every mark
constexpr qint16 AcrossItems = 2; // 全部奖项不重复: nobody wins twice until the restart
} // namespace NoRepeatMode
