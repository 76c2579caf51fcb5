// Single-precision vector kernels. The order of their operations, and which are fused, is fixed, so
// a score is the same to the last bit on every port.
//
// An element-wise kernel fills all of `out`, which may be one of its inputs; the inputs are at
// least as long.
#pragma once

#include <cstdint>
#include <span>

namespace dsp {

using Input = std::span<const float>;
using Output = std::span<float>;

void vf_from_i16(std::span<const int16_t> in, Output out);
void vf_mul(Input a, Input b, Output out);
void vf_add_scalar(Input in, float addend, Output out);
/// in x scale + addend, fused.
void vf_scale_add(Input in, float scale, float addend, Output out);
/// a x a_scale, rounded, plus b x b_scale, fused.
void vf_scale_sum2(Input a, float a_scale, Input b, float b_scale, Output out);
void vf_neg(Input in, Output out);
/// `pairs` has the real and the imaginary part of each element.
void vf_cplx_sqmag(Input pairs, Output out);

void vf_sqrt(Input in, Output out);
/// An 8-bit estimate and two Newton steps: within a few units in the last place.
void vf_recip(Input in, Output out);
/// Arguments are clamped to the range in which the result is finite and not 0.
void vf_exp(Input in, Output out);
void vf_log(Input in, Output out);

float vf_sum(Input in);
float vf_mean(Input in);
/// Over the length of `a`.
float vf_dot(Input a, Input b);

/// y += matrix x x, for a matrix of one row for each element of y.
void sgemv_rowmajor(Input matrix, Input x, Output y);

}  // namespace dsp
