#pragma once

#include "kit/Form.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <span>

class QFontMetricsF;

// The participant register's component table, topmost first.
std::span<const ComponentSpec> registerFormTable();

constexpr int kRegisterWidth = 680;
constexpr int kRegisterHeight = 520;

// The width a grid column needs so that a 20-byte field of Chinese text (ten full-width
// characters) or an ID number in the remark reads whole in the font.
int wholeFieldWidth(const QFontMetricsF& metrics);

// The upload panel's sentence and the two numbers that stand in its gaps of blanks: the count of
// files done (up to "9999") and the percentage (up to "100%").
struct UploadLine {
    QRect sentence, count, percent; // in the panel
};
// The face the sentence is painted in: the same Chinese characters, with blanks half a character
// wide, so that six of them hold a number.
QFont uploadSentenceFont(QFont font);
// The sentence centred in the panel's width on its line, each number over the gap it fills.
UploadLine layOutUploadLine(const QFontMetricsF& sentence, const QString& text, int panelWidth, int top,
                            int height);
