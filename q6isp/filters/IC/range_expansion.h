// The range-expansion curve: a table that maps a 16-bit level, less a black offset, onto the full
// 16-bit range by a factor, one entry every 65,536 / (points - 1) levels. The capture filter's
// per-frame curves and the frame history's general processing build theirs with it.
#pragma once

/// Fills `points` entries of `curve`: entry i = min(trunc(max(x - offset, 0) × factor), 65,535)
/// for x = i × (65,536 / (points - 1)), the step an integer division and 0 for one point.
/// Answers the position after the last entry written (`curve` itself for 0 points).
unsigned int* GenerateRangeExpansionCurve(unsigned int* curve, unsigned int points,
                                          unsigned int offset, float factor);
