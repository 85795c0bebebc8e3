#pragma once

#include "kit/Form.h"

#include <span>

// The settings window's component table, topmost first; a container comes before what it holds.
std::span<const ComponentSpec> settingsFormTable();

constexpr int kSettingsWidth = 460;
constexpr int kSettingsHeight = 460;
