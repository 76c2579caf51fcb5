#include "q6isp/drivers/LensCtrlDrv/lens_calibration_matrices.h"

#include <cstring>
#include <utility>

#include "q6isp/drivers/LensCtrlDrv/Aps/blaslite.h"
#include "q6isp/filters/neighbour_services.h"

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

void QuadraticSurfaceFit(const double* x, const double* y, const double* z, double* q) {
  // Row-major; transposed, it is the column-major matrix the decomposition takes.
  double a[81] = {};
  for (int i = 0; i < 9; ++i) {
    const double row[6] = {1, x[i], x[i] * x[i], y[i], x[i] * y[i], y[i] * y[i]};
    std::memcpy(&a[i * 9], row, sizeof row);
  }
  Matrix9x9Transpose(a);
  double u[81];
  double s[9];
  double v[81];
  (void)svd_os(9, a, u, s, v);
  // U comes column-major; transposed, the kernel's column-major reading of it is Uᵀ.
  Matrix9x9Transpose(u);
  double w[9] = {};
  blaslite_matrix_vector_mul_add(BlasliteNoTrans, 9, 9, u, z, w);
  for (int j = 0; j < 9; ++j) w[j] = j < 6 ? w[j] / s[j] : 0;
  // V comes as Vᵀ column-major, so the transposed product is V w.
  double solution[9] = {};
  blaslite_matrix_vector_mul_add(BlasliteTrans, 9, 9, v, w, solution);
  std::memcpy(q, solution, 6 * sizeof(double));
}
