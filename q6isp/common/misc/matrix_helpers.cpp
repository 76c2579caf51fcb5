#include "q6isp/common/misc/matrix_helpers.h"

#include "vrn/core/CLogger.h"

namespace {

template <typename Matrix>
bool ShapesMultiply(const Matrix* a, const Matrix* b, Matrix* c) {
  if (a == nullptr || b == nullptr || c == nullptr) {
    CLogger::Print("ERROR: NULL input! %p %p %p\n", static_cast<const void*>(a),
                   static_cast<const void*>(b), static_cast<const void*>(c));
    return false;
  }
  if (a->columns != b->rows || c->columns != b->columns || c->rows != a->rows) {
    CLogger::Print("ERROR: Matrix size not match! %d x %d, %d x %d, %d x %d\n", a->rows, a->columns,
                   b->rows, b->columns, c->rows, c->columns);
    return false;
  }
  return true;
}

template <typename Matrix>
void Multiply(const Matrix* a, const Matrix* b, Matrix* c) {
  if (!ShapesMultiply(a, b, c)) return;
  for (int32_t i = 0; i < a->rows; ++i) {
    for (int32_t j = 0; j < b->columns; ++j) {
      decltype(*c->data + 0) sum = 0;
      for (int32_t k = 0; k < a->columns; ++k) {
        sum += a->data[i * a->columns + k] * b->data[k * b->columns + j];
      }
      c->data[i * c->columns + j] = sum;
    }
  }
}

}  // namespace

void MatrixAdd(const sMatrix* a, const sMatrix* b, sMatrix* c, int32_t k) {
  if (a->rows != b->rows || a->rows != c->rows) {
    CLogger::Print("MatrixAdd: ERROR unbalanced row number!\n");
    return;
  }
  if (a->columns != b->columns || a->columns != c->columns) {
    CLogger::Print("MatrixAdd: ERROR unbalanced col number!\n");
    return;
  }
  const auto factor = static_cast<float>(k);
  for (int32_t n = 0; n < a->rows * a->columns; ++n) c->data[n] = a->data[n] + factor * b->data[n];
}

void MatrixMult(const sMatrix* a, const sMatrix* b, sMatrix* c) { Multiply(a, b, c); }

void dMatrixMult(const dMatrix* a, const dMatrix* b, dMatrix* c) { Multiply(a, b, c); }

void MatrixRotate(sMatrix* d, const sMatrix* s, float) {
  d->rows = s->columns;
  d->columns = s->rows;
  for (int32_t i = 0; i < d->rows; ++i) {
    for (int32_t j = 0; j < d->columns; ++j)
      d->data[i * d->columns + j] = s->data[j * s->columns + i];
  }
}
