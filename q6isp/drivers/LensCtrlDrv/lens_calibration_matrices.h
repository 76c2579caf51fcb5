// The two small matrix routines of the lens-control calibrations, row-major doubles.
#pragma once

#include <array>

/// Transposes a 9 × 9 matrix in place.
void Matrix9x9Transpose(double* matrix);

/// C = A·B, each element summed over k in order from 0.0.
std::array<double, 16> Matrix4x4Multiply(const double* a, const double* b);
