#pragma once
// Pi as the tests' angles use it, one definition for every test file (a unity batch shares one
// unit among several files).
#include <numbers>

inline constexpr float PI = std::numbers::pi_v<float>;
