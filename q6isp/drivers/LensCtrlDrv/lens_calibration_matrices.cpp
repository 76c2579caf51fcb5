#include "q6isp/drivers/LensCtrlDrv/lens_calibration_matrices.h"

#include <utility>

void Matrix9x9Transpose(double* matrix) {
  for (int i = 0; i < 9; ++i) {
    for (int j = i + 1; j < 9; ++j) std::swap(matrix[i * 9 + j], matrix[j * 9 + i]);
  }
}

std::array<double, 16> Matrix4x4Multiply(const double* a, const double* b) {
  std::array<double, 16> c{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      c[i * 4 + j] = sum;
    }
  }
  return c;
}
