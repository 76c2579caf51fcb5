// Small numeric routines that the vision code shares: an index sort by float keys, a strided
// vector distance, a square-root-free positive-definite solve, the smallest eigenpair of a
// symmetric matrix, the packed matrix product of the recurrent detector network, a float dot
// product and a generic heap sort. Plain functions without state: they work on the caller's
// stack in 32-bit floats and never allocate. Matrices of the solve and the eigen routine are
// column-major with leading dimension n.
#pragma once

#include <cstddef>
#include <cstdint>

/// Permutes `index` so that v[index[0]], v[index[1]], ... ascends (order ≥ 0) or descends
/// (order < 0). `index` holds valid indices into `v` on entry; the keys stay where they are and
/// `work` is not touched. Heap sort: not stable.
void zvec_vsorti(const float* v, int64_t* index, int64_t* work, int n, int order);

/// e[i·ie] = sqrt((a − c)² + (b − d)²), the first square fused, for i = 0 … n − 1; strides are in
/// elements. Unit strides with `e` apart from the inputs take 8 elements at a time, with the same
/// results as the element loop.
void zvec_vpythg(const float* a, int ia, const float* b, int ib, const float* c, int ic,
                 const float* d, int id, float* e, int ie, int n);

/// Solves A·X = B for symmetric positive definite A (n × n, lower triangle read) by LDLᵀ,
/// overwriting B (n × nrhs) with X. A keeps the unit lower factor below its diagonal and the
/// reciprocal pivots on it. 0, or k when the k-th leading minor is not positive definite.
[[nodiscard]] int lapacklite_positive_definite_solve(int n, int nrhs, float* a, float* b);

/// The smallest eigenvalue of symmetric A (8 ≤ n ≤ 16, lower triangle read, then destroyed) into
/// w[0] and its unit eigenvector into z (n floats), eigenvalues converged to `abstol`. −1 for
/// another order (nothing written), else the eigen-solver's code: 0, or i > 0 when the
/// eigenvector did not converge.
[[nodiscard]] int lapacklite_positive_definite_minimum_eigenvalue_vector(int n, float* a, float* w,
                                                                         float* z, float abstol);

/// C += A·B: A is m × k row-major, C m × n row-major, B k × n packed in column panels of 8
/// columns, then one of 4, 2 and 1 as bits 2, 1 and 0 of n say; a panel of width w holds its k
/// rows of w floats one after another. Needs 1 ≤ k ≤ 12,288.
void blaslite_lstm_sgemm_arm64(int m, int n, int k, const float* packedB, const float* a, float* c);

/// The dot product of n floats: four interleaved partial sums over the first n rounded down to 4,
/// a tail sum over the rest, ((s0 + s2) + (s1 + s3)) + tail.
[[nodiscard]] float bmVectorDotCore(const float* a, const float* b, uint32_t n);

/// A comparison as `qsort` takes it: positive when the first element belongs after the second.
using bmCompare = int (*)(const void* first, const void* second);

/// Sorts n elements of `size` bytes in place, ascending under `cmp`: insertion below 7 elements
/// (stable there), heap sort from 7 on (not stable). 0, or −1 for size 0.
int bmHeapsort(void* base, size_t n, size_t size, bmCompare cmp);
