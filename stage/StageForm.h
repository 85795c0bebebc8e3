#pragma once

#include "kit/Form.h"

#include <QSize>

#include <span>

// The draw stage's component table, topmost first.
std::span<const ComponentSpec> stageFormTable();

constexpr int kStageWidth = 960;
constexpr int kStageHeight = 540;

// The photo frame's size on a stage of the given size.
QSize photoFrameSize(QSize stage);
