// One step of a fixed-coefficient stabiliser controller: the output from the old state, then every
// new state component from the old state and the input.
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"

#include <algorithm>
#include <iterator>

template <size_t n>
COisFixedStateSpace<n>::COisFixedStateSpace(const sOisFixedCoefficients<n>& table) {
  std::copy(std::begin(table.A), std::end(table.A), A);
  std::copy(std::begin(table.B), std::end(table.B), B);
  std::copy(std::begin(table.C), std::end(table.C), C);
}

template <size_t n>
float COisFixedStateSpace<n>::run(float reference, float position) {
  u[0] = reference;
  u[1] = position;
  float output = D[0] * u[0] + D[1] * u[1];
  for (size_t i = 0; i < n; ++i) output += C[i] * x[i];
  float next[n];
  for (size_t row = 0; row < n; ++row) {
    float sum = B[row * 2] * u[0] + B[row * 2 + 1] * u[1];
    for (size_t column = 0; column < n; ++column) sum += A[row * n + column] * x[column];
    next[row] = sum;
  }
  std::copy(std::begin(next), std::end(next), x);
  y = output;
  return output;
}

template <size_t n>
void COisFixedStateSpace<n>::reset() {
  std::fill(std::begin(x), std::end(x), 0.0f);
}

template class COisFixedStateSpace<5>;
template class COisFixedStateSpace<9>;
