#pragma once
// Clamped linear remapping: x taken from [inFrom, inTo] (either order, the two must differ)
// to [outFrom, outTo]; outside the input range the result stays at the nearer end.
float remapClamped(float outFrom, float outTo, float inFrom, float inTo, float x);
// (x - from) / (to - from) clamped to [0, 1].
double inverseLerpClamped(double from, double to, double x);
