#pragma once

#include <QFont>

// A font as a form names it. Face names map to installed fonts: 宋体 and 新宋体 to Noto Serif CJK SC,
// 微软雅黑 to Noto Sans CJK SC.
struct FontSpec {
    const char16_t* face = nullptr; // nullptr: the kit's default face
    int size = 9;                   // points
    bool bold = false;
};

// The installed font for a form's face name, in points.
QFont kitFont(const FontSpec& wanted);
