// Small row-major float and double matrices and the few operations the geometry code needs. Each
// operation checks its shapes, prints what is wrong and leaves the result untouched.
#pragma once

#include <cstdint>

/// Rows × columns 32-bit floats, row by row.
struct sMatrix {
  int32_t rows;
  int32_t columns;
  float* data;
};

/// The same with 64-bit floats.
struct dMatrix {
  int32_t rows;
  int32_t columns;
  double* data;
};

/// C = A + k × B, element by element.
void MatrixAdd(const sMatrix* a, const sMatrix* b, sMatrix* c, int32_t k);
/// C = A × B, each sum in increasing k.
void MatrixMult(const sMatrix* a, const sMatrix* b, sMatrix* c);
void dMatrixMult(const dMatrix* a, const dMatrix* b, dMatrix* c);
/// D = Sᵀ; D's storage holds the elements. The angle is not used.
void MatrixRotate(sMatrix* d, const sMatrix* s, float angle);
