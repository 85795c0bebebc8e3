#pragma once

#include "kit/Form.h"

#include <span>

// The participant register's component table, topmost first.
std::span<const ComponentSpec> RegisterFormTable();

constexpr int kRegisterWidth = 680;
constexpr int kRegisterHeight = 520;
