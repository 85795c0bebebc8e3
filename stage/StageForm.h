#pragma once

#include "kit/Form.h"

#include <span>

// The draw stage's component table, topmost first.
std::span<const ComponentSpec> StageFormTable();

constexpr int kStageWidth = 960;
constexpr int kStageHeight = 540;
