// Debug prints of the blur metric: the four 4 x 4 corners of a window of an array.
#pragma once

#include <cstdint>

namespace q6isp::BlurM {

/// Of a window of 16-bit samples at (x, y) of a row-packed array of `stride` samples a row.
void print2dRoiDBL(const int16_t* data, int x, int y, int width, int height, int stride);
/// The same of 8-bit luma.
void printPyrRoiU8(const uint8_t* data, int x, int y, int width, int height, int stride);

/// The corners of a whole pyramid level, without brackets.
void PrintLevelCorners(const uint8_t* data, int width, int height, int stride);

/// Whether a debug mask asks for prints.
constexpr bool Printing(uint8_t log) { return (log & 1) != 0; }

}  // namespace q6isp::BlurM
