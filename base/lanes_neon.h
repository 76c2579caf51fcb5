// The operations of lanes.h in AArch64 vector instructions. Each gives what its portable form
// gives, bit for bit; the rest stay portable.
#pragma once

#include <arm_neon.h>

namespace base::lanes {

using portable::Add, portable::AsSigned, portable::AsUnsigned, portable::BitAnd, portable::BitOr,
    portable::BitXor, portable::Max, portable::Min, portable::MultiplyLow,
    portable::SaturatingShiftLeft, portable::Select, portable::ShiftLeft, portable::ShiftRight,
    portable::Subtract, portable::Sum;

namespace neon {

// Lane k of the array becomes element k of the register, and Out stores in the same order, so lane
// numbers survive the round trip.
inline int16x8_t In(const I16x8& a) { return vld1q_s16(a.lane.data()); }
inline uint16x8_t In(const U16x8& a) { return vld1q_u16(a.lane.data()); }
// Eight floats need two 128-bit registers: val[0] takes lanes 0 to 3 and val[1] lanes 4 to 7. The
// float operations below apply their instruction to each half.
inline float32x4x2_t In(const F32x8& a) { return {vld1q_f32(&a.lane[0]), vld1q_f32(&a.lane[4])}; }
inline I16x8 Out(int16x8_t v) {
  I16x8 r;
  vst1q_s16(r.lane.data(), v);
  return r;
}
inline U16x8 Out(uint16x8_t v) {
  U16x8 r;
  vst1q_u16(r.lane.data(), v);
  return r;
}
// The halves must come in lane order, low for lanes 0 to 3; swapped arguments would compile and
// silently reorder the result.
inline I32x8 Out(int32x4_t low, int32x4_t high) {
  I32x8 r;
  vst1q_s32(&r.lane[0], low);
  vst1q_s32(&r.lane[4], high);
  return r;
}
inline U32x8 Out(uint32x4_t low, uint32x4_t high) {
  U32x8 r;
  vst1q_u32(&r.lane[0], low);
  vst1q_u32(&r.lane[4], high);
  return r;
}
inline F32x8 Out(float32x4_t low, float32x4_t high) {
  F32x8 r;
  vst1q_f32(&r.lane[0], low);
  vst1q_f32(&r.lane[4], high);
  return r;
}

}  // namespace neon

// Reads 8 * kStreams consecutive values, all of which must be readable. Value i goes to stream i %
// kStreams, lane i / kStreams: with three streams, value 7 lands in stream 1, lane 2.
template <size_t kStreams>
std::array<U16x8, kStreams> LoadInterleaved(const uint16_t* from) {
  // The last branch below takes whatever is neither 2 nor 3, so without this bound a count of 5
  // would index past the four loaded vectors.
  static_assert(kStreams >= 2 && kStreams <= 4);
  std::array<U16x8, kStreams> streams;
  if constexpr (kStreams == 2) {
    const uint16x8x2_t v = vld2q_u16(from);
    for (size_t k = 0; k < kStreams; ++k) streams[k] = neon::Out(v.val[k]);
  } else if constexpr (kStreams == 3) {
    const uint16x8x3_t v = vld3q_u16(from);
    for (size_t k = 0; k < kStreams; ++k) streams[k] = neon::Out(v.val[k]);
  } else {
    const uint16x8x4_t v = vld4q_u16(from);
    for (size_t k = 0; k < kStreams; ++k) streams[k] = neon::Out(v.val[k]);
  }
  return streams;
}

// Sums wrap modulo 2^16 and do not saturate: 32767 + 1 gives -32768.
inline I16x8 Add(I16x8 a, I16x8 b) { return neon::Out(vaddq_s16(neon::In(a), neon::In(b))); }
inline U16x8 Add(U16x8 a, U16x8 b) { return neon::Out(vaddq_u16(neon::In(a), neon::In(b))); }
// Subtract on F32x8 has no overload here and reaches the portable form through the
// using-declaration above.
inline I16x8 Subtract(I16x8 a, I16x8 b) { return neon::Out(vsubq_s16(neon::In(a), neon::In(b))); }
inline U16x8 Subtract(U16x8 a, U16x8 b) { return neon::Out(vsubq_u16(neon::In(a), neon::In(b))); }
inline I16x8 Min(I16x8 a, I16x8 b) { return neon::Out(vminq_s16(neon::In(a), neon::In(b))); }
inline U16x8 Min(U16x8 a, U16x8 b) { return neon::Out(vminq_u16(neon::In(a), neon::In(b))); }
inline I16x8 Max(I16x8 a, I16x8 b) { return neon::Out(vmaxq_s16(neon::In(a), neon::In(b))); }
inline U16x8 Max(U16x8 a, U16x8 b) { return neon::Out(vmaxq_u16(neon::In(a), neon::In(b))); }
// The one value without a positive counterpart wraps: -32768 stays -32768.
inline I16x8 Abs(I16x8 a) { return neon::Out(vabsq_s16(neon::In(a))); }

// The sign bit is copied in, so results round towards minus infinity: -1 shifted by 2 stays -1.
// The instruction takes a count of 1 to 16, and a count of 0 does not compile.
template <unsigned kBits>
I16x8 ShiftRight(I16x8 a) {
  return neon::Out(vshrq_n_s16(neon::In(a), kBits));
}
template <unsigned kBits>
U16x8 ShiftRight(U16x8 a) {
  return neon::Out(vshrq_n_u16(neon::In(a), kBits));
}
// Results that do not fit are clamped: 16384 shifted by 4 gives 32767, and -16384 gives -32768.
// The count must be 0 to 15.
template <unsigned kBits>
I16x8 SaturatingShiftLeft(I16x8 a) {
  return neon::Out(vqshlq_n_s16(neon::In(a), kBits));
}
template <unsigned kBits>
U16x8 SaturatingShiftLeft(U16x8 a) {
  return neon::Out(vqshlq_n_u16(neon::In(a), kBits));
}

// Gives (2 * a * b) >> 16 without rounding: 3 and -7 make -42, which shifts to -1. Only -32768
// times itself overflows, and it saturates to 32767.
inline I16x8 SaturatingDoublingHighHalf(I16x8 a, I16x8 b) {
  return neon::Out(vqdmulhq_s16(neon::In(a), neon::In(b)));
}

// A lane where the comparison holds becomes 0xFFFF, any other 0, which is the form Select needs to
// take whole lanes.
inline Mask16x8 Greater(I16x8 a, I16x8 b) { return neon::Out(vcgtq_s16(neon::In(a), neon::In(b))); }
inline Mask16x8 Greater(U16x8 a, U16x8 b) { return neon::Out(vcgtq_u16(neon::In(a), neon::In(b))); }
inline Mask16x8 Equal(I16x8 a, I16x8 b) { return neon::Out(vceqq_s16(neon::In(a), neon::In(b))); }
inline Mask16x8 Equal(U16x8 a, U16x8 b) { return neon::Out(vceqq_u16(neon::In(a), neon::In(b))); }
// The choice is made bit by bit, not by lane: mask 0x00FF with 0x1234 and 0xABCD gives 0xAB34.
inline I16x8 Select(Mask16x8 mask, I16x8 when_set, I16x8 when_clear) {
  return neon::Out(vbslq_s16(neon::In(mask), neon::In(when_set), neon::In(when_clear)));
}
inline U16x8 Select(Mask16x8 mask, U16x8 when_set, U16x8 when_clear) {
  return neon::Out(vbslq_u16(neon::In(mask), neon::In(when_set), neon::In(when_clear)));
}

inline I32x8 Widen(I16x8 a) {
  const int16x8_t v = neon::In(a);
  return neon::Out(vmovl_s16(vget_low_s16(v)), vmovl_high_s16(v));
}
inline U32x8 Widen(U16x8 a) {
  const uint16x8_t v = neon::In(a);
  return neon::Out(vmovl_u16(vget_low_u16(v)), vmovl_high_u16(v));
}
// No product can overflow; the largest, -32768 squared, is 2^30.
inline I32x8 MultiplyWide(I16x8 a, I16x8 b) {
  const int16x8_t x = neon::In(a), y = neon::In(b);
  return neon::Out(vmull_s16(vget_low_s16(x), vget_low_s16(y)), vmull_high_s16(x, y));
}
inline U32x8 MultiplyWide(U16x8 a, U16x8 b) {
  const uint16x8_t x = neon::In(a), y = neon::In(b);
  return neon::Out(vmull_u16(vget_low_u16(x), vget_low_u16(y)), vmull_high_u16(x, y));
}

// The total is kept to 16 bits: eight lanes of 40000 add up to 320000 and return 57856.
inline int16_t Sum(I16x8 a) { return vaddvq_s16(neon::In(a)); }
inline uint16_t Sum(U16x8 a) { return vaddvq_u16(neon::In(a)); }

// Beyond 2^24 not every integer has a float, so the result is rounded: 16777217 becomes 16777216
// in the default mode.
inline F32x8 ToFloat(I32x8 a) {
  return neon::Out(vcvtq_f32_s32(vld1q_s32(&a.lane[0])), vcvtq_f32_s32(vld1q_s32(&a.lane[4])));
}
inline F32x8 ToFloat(U32x8 a) {
  return neon::Out(vcvtq_f32_u32(vld1q_u32(&a.lane[0])), vcvtq_f32_u32(vld1q_u32(&a.lane[4])));
}
// Rounds towards zero, clamps what is out of range and turns NaN into 0: -2.9 gives -2, 3e9 gives
// INT32_MAX.
inline I32x8 TruncateToInt(F32x8 a) {
  const float32x4x2_t v = neon::In(a);
  return neon::Out(vcvtq_s32_f32(v.val[0]), vcvtq_s32_f32(v.val[1]));
}
inline F32x8 Multiply(F32x8 a, F32x8 b) {
  const float32x4x2_t x = neon::In(a), y = neon::In(b);
  return neon::Out(vmulq_f32(x.val[0], y.val[0]), vmulq_f32(x.val[1], y.val[1]));
}
// Computes acc + a * b with one rounding at the end. A separate multiply and add would round twice
// and could differ in the last bit.
inline F32x8 MultiplyAdd(F32x8 acc, F32x8 a, F32x8 b) {
  const float32x4x2_t s = neon::In(acc), x = neon::In(a), y = neon::In(b);
  return neon::Out(vfmaq_f32(s.val[0], x.val[0], y.val[0]),
                   vfmaq_f32(s.val[1], x.val[1], y.val[1]));
}
inline F32x8 Sqrt(F32x8 a) {
  const float32x4x2_t v = neon::In(a);
  return neon::Out(vsqrtq_f32(v.val[0]), vsqrtq_f32(v.val[1]));
}
// Good to about eight bits: 1.0 gives 0.998046875. RecipSqrtStep refines it.
inline F32x8 RecipSqrtEstimate(F32x8 a) {
  const float32x4x2_t v = neon::In(a);
  return neon::Out(vrsqrteq_f32(v.val[0]), vrsqrteq_f32(v.val[1]));
}
// Gives (3 - a * b) / 2. An estimate e of x improves as e * RecipSqrtStep(x * e, e): for x = 1,
// 0.998046875 becomes about 0.999994. Zero times infinity yields 1.5 here, not NaN.
inline F32x8 RecipSqrtStep(F32x8 a, F32x8 b) {
  const float32x4x2_t x = neon::In(a), y = neon::In(b);
  return neon::Out(vrsqrtsq_f32(x.val[0], y.val[0]), vrsqrtsq_f32(x.val[1], y.val[1]));
}
// One value at a time, as the tail of a row needs.
inline float RecipSqrtEstimate(float x) { return vrsqrtes_f32(x); }
inline float RecipSqrtStep(float a, float b) { return vrsqrtss_f32(a, b); }

}  // namespace base::lanes
