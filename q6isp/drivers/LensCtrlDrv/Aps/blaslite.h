// Small dense-algebra kernels of the state-space controllers. Vectors are plain float arrays; an
// R × C matrix is stored column by column, element (i, j) at j·R + i. Each single-precision size
// is its own unrolled function that works in blocks of four lanes and reduces them as
// (lane 0 + lane 2) + (lane 1 + lane 3), so that every port gives the same bits. The double
// function takes its sizes as arguments and serves the calibrations. Results are added into y;
// A, x and y must not overlap.
#pragma once

#include <cstdint>

enum BLASLITE_TRANSPOSE : uint32_t {
  /// The product with the matrix as stored.
  BlasliteNoTrans = 111,
  /// The product with its transpose; every value other than 111 is taken so.
  BlasliteTrans = 112,
};

/// Σ a[i]·b[i] over i < N; N = 2, 4, 5, 8, 9.
template <int N>
float blaslite_dot(const float* a, const float* b);

/// t = 111: y[i] += Σ_j A(i, j)·x[j]; otherwise y[j] += Σ_i A(i, j)·x[i].
/// ⟨R, C⟩ = ⟨4, 4⟩, ⟨4, 2⟩, ⟨4, 3⟩, ⟨8, 8⟩, ⟨8, 2⟩, ⟨5, 5⟩, ⟨5, 2⟩, ⟨9, 9⟩, ⟨9, 2⟩.
template <int R, int C>
void blaslite_matrix_vector_mul_add(BLASLITE_TRANSPOSE t, const float* a, const float* x, float* y);

void blaslite_matrix_vector_mul_add(BLASLITE_TRANSPOSE t, int rows, int columns, const double* a,
                                    const double* x, double* y);
