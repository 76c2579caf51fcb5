// The fixed-size kernels, four lanes at a time. A lane block's products are formed lane by lane,
// two blocks are added lane-wise (first plus second), and the lanes reduce as
// (lane 0 + lane 2) + (lane 1 + lane 3); a fifth or ninth element is added after the reduction.
// These orders are the kernels' contract: the controllers' coefficients were designed for them.
#include "q6isp/drivers/LensCtrlDrv/Aps/blaslite.h"

namespace {

struct F32x4 {
  float lane[4];
};

F32x4 Multiply(const float* a, const float* b) {
  return {{a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}};
}

F32x4 Add(F32x4 p, F32x4 q) {
  return {
      {p.lane[0] + q.lane[0], p.lane[1] + q.lane[1], p.lane[2] + q.lane[2], p.lane[3] + q.lane[3]}};
}

float Reduce(F32x4 p) { return (p.lane[0] + p.lane[2]) + (p.lane[1] + p.lane[3]); }

/// y[0..3] += a[0..3]·x.
void AddScaled(float* y, const float* a, float x) {
  y[0] = y[0] + a[0] * x;
  y[1] = y[1] + a[1] * x;
  y[2] = y[2] + a[2] * x;
  y[3] = y[3] + a[3] * x;
}

/// y ← y + A(:, j)·x[j] for each column: four rows a vector operation, the fifth or ninth row
/// alone.
template <int R, int C>
void ColumnsInto(const float* a, const float* x, float* y) {
  for (int j = 0; j < C; ++j) {
    const float* column = a + j * R;
    AddScaled(y, column, x[j]);
    if constexpr (R >= 8) AddScaled(y + 4, column + 4, x[j]);
    if constexpr (R % 4 == 1) y[R - 1] = y[R - 1] + column[R - 1] * x[j];
  }
}

/// y[j] ← dot(A(:, j), x) + y[j].
template <int R, int C>
void DotsInto(const float* a, const float* x, float* y) {
  for (int j = 0; j < C; ++j) y[j] = blaslite_dot<R>(a + j * R, x) + y[j];
}

template <int R, int C>
void MulAdd(BLASLITE_TRANSPOSE t, const float* a, const float* x, float* y) {
  if (t == BlasliteNoTrans) {
    ColumnsInto<R, C>(a, x, y);
  } else {
    DotsInto<R, C>(a, x, y);
  }
}

}  // namespace

template <>
float blaslite_dot<2>(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1];
}

template <>
float blaslite_dot<4>(const float* a, const float* b) {
  return Reduce(Multiply(a, b));
}

template <>
float blaslite_dot<5>(const float* a, const float* b) {
  return Reduce(Multiply(a, b)) + a[4] * b[4];
}

template <>
float blaslite_dot<8>(const float* a, const float* b) {
  return Reduce(Add(Multiply(a, b), Multiply(a + 4, b + 4)));
}

template <>
float blaslite_dot<9>(const float* a, const float* b) {
  return Reduce(Add(Multiply(a, b), Multiply(a + 4, b + 4))) + a[8] * b[8];
}

#define BLASLITE_SIZE(R, C)                                                                       \
  template <>                                                                                     \
  void blaslite_matrix_vector_mul_add<R, C>(BLASLITE_TRANSPOSE t, const float* a, const float* x, \
                                            float* y) {                                           \
    MulAdd<R, C>(t, a, x, y);                                                                     \
  }
BLASLITE_SIZE(4, 4)
BLASLITE_SIZE(4, 2)
BLASLITE_SIZE(4, 3)
BLASLITE_SIZE(8, 8)
BLASLITE_SIZE(8, 2)
BLASLITE_SIZE(5, 5)
BLASLITE_SIZE(5, 2)
BLASLITE_SIZE(9, 9)
BLASLITE_SIZE(9, 2)
#undef BLASLITE_SIZE

void blaslite_matrix_vector_mul_add(BLASLITE_TRANSPOSE t, int rows, int columns, const double* a,
                                    const double* x, double* y) {
  // Rows in blocks of four, two lanes a vector; the rows past the last block one at a time.
  const int blockRows = rows / 4 * 4;
  if (t == BlasliteNoTrans) {
    for (int j = 0; j < columns; ++j) {
      const double* column = a + j * rows;
      for (int i = 0; i < rows; ++i) y[i] = y[i] + column[i] * x[j];
    }
    return;
  }
  // Each output a dot product whose lanes take the even and the odd rows of the blocks.
  for (int j = 0; j < columns; ++j) {
    const double* column = a + j * rows;
    double even = 0.0;
    double odd = 0.0;
    for (int i = 0; i < blockRows; i += 2) {
      even = even + column[i] * x[i];
      odd = odd + column[i + 1] * x[i + 1];
    }
    double dot = even + odd;
    for (int i = blockRows; i < rows; ++i) dot = dot + column[i] * x[i];
    y[j] = dot + y[j];
  }
}
