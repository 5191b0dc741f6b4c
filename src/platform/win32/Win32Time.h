#pragma once
// Clocks of the platform layer, shaped like the multimedia and performance-counter calls.
#include <cstdint>

uint32_t timeGetTime();                       // milliseconds, wraps at 2^32
bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);
void Sleep(uint32_t milliseconds);
