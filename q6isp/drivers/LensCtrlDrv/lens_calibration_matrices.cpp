/*
 * Does the matrix work of the lens calibrations on row-major doubles. The surface fit builds its
 * matrix in the caller's buffer, transposes it for the column-major decomposition and reduces nine
 * points to six coefficients; the coupling step then combines two such sets. No state is kept
 * here.
 */
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_matrices.h"

#include <cmath>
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

void QuadraticSurfaceFit(const double* x, const double* y, const double* z, double* q,
                         SurfaceFitWork& work) {
  // Row-major; transposed, it is the column-major matrix the decomposition takes.
  double* a = work.a;
  // The buffer serves one fit after another and each row below fills six of nine entries, so the
  // rest must be cleared.
  std::memset(a, 0, sizeof work.a);
  for (int i = 0; i < 9; ++i) {
    const double row[6] = {1, x[i], x[i] * x[i], y[i], x[i] * y[i], y[i] * y[i]};
    std::memcpy(&a[i * 9], row, sizeof row);
  }
  Matrix9x9Transpose(a);
  (void)svd_os(9, a, work.u, work.s, work.v);
  // U comes column-major; transposed, the kernel's column-major reading of it is Uᵀ.
  Matrix9x9Transpose(work.u);
  double w[9] = {};
  blaslite_matrix_vector_mul_add(BlasliteNoTrans, 9, 9, work.u, z, w);
  // The three zero columns limit the rank to six; dividing by the remaining singular values would
  // blow up.
  for (int j = 0; j < 9; ++j) w[j] = j < 6 ? w[j] / work.s[j] : 0;
  // V comes as Vᵀ column-major, so the transposed product is V w.
  double solution[9] = {};
  blaslite_matrix_vector_mul_add(BlasliteTrans, 9, 9, work.v, w, solution);
  std::memcpy(q, solution, 6 * sizeof(double));
}

void CouplingAtReferences(const double* q1, const double* q2, double u1, double u2,
                          float (&atRef1)[5], float (&atRef2)[5]) {
  const double d = u1 - u2;
  const bool mapped = std::isfinite(d) && d != 0;
  for (int j = 1; j < 6; ++j) {
    // With 2 at u1 = 0.25 and 4 at u2 = 0.75 the line gives 1 at u = 0 and 5 at u = 1.
    atRef1[j - 1] = static_cast<float>(mapped ? (u1 * q2[j] - u2 * q1[j]) / d : q1[j]);
    atRef2[j - 1] = static_cast<float>(mapped ? ((1 - u2) * q1[j] - (1 - u1) * q2[j]) / d : q2[j]);
  }
}
