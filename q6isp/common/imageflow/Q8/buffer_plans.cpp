// The sizes and layouts that the buffer planning computes from a request alone: the colour
// back-end tile buffers, their memory-cache size, and a local raw buffer with its side band.
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/buffer_planning.h"

namespace {

constexpr size_t kTileAlignment = 512;

/// Formats whose second plane holds half the lines (the 4:2:0 ones) and whose sizes use 2L.
constexpr bool IsHalfChromaFormat(uint32_t format) {
  return format == 0 || format == 18 || format == 19;
}
/// Packed formats whose line bytes are 4/3 of the pixels.
constexpr bool IsPackedFormat(uint32_t format) {
  return format == 18 || format == 19 || format == 25 || format == 26;
}

constexpr uint32_t kPyrDefaultWidth = 4224;
constexpr uint32_t kPyrDefaultLines = 3184;
constexpr size_t kPyrAlignment = 64;
constexpr size_t kPyrMaxLevels = 4;
constexpr size_t kMBNRAlignment = 64;

/// Bytes of a line of `pixels` in the output format: 16 bits (18, 25), 10-bit packed three to four
/// bytes (19, 26), or a byte.
uint64_t PyramidLineBytes(uint32_t format, uint64_t pixels) {
  switch (format) {
    case 18:
    case 25:
      return 2 * pixels;
    case 19:
    case 26:
      return 4 * ((pixels + 2) / 3);
    default:
      return pixels;
  }
}

/// A plane of whole 128-byte strides.
vrn::PlaneFormat StridedPlane(uint64_t lineBytes, uint64_t lines, size_t alignment) {
  const uint64_t stride = imageflow_q8::RoundUp<uint64_t>(lineBytes, 128);
  return {.size = lines * stride, .alignment = alignment, .stride = stride};
}

/// Bytes of phase-detection side band that a line of `width` pixels carries.
uint64_t SideBandBytes(uint64_t width) {
  return imageflow_q8::RoundUp<uint64_t>(((width + 127) >> 5) & ~uint64_t{3}, 128);
}

}  // namespace

using namespace imageflow_q8;

uint32_t CImageFlowQ8::ComputeClrBeTileM$Size(uint32_t lineBytes, uint32_t lines, uint32_t format,
                                              double angle) {
  const double radians = angle * 6.28 / 360.0;
  const auto m =
      base::RoundHalfAwayFromZero<uint32_t>(std::tan(radians) * lineBytes * 0.5 + 4.0 + 0.5);
  const uint32_t half = lines >> 1;
  const uint32_t v = 2 * m < half ? 2 * m : half;

  uint32_t x = lineBytes;
  if (IsPackedFormat(format)) x = static_cast<uint32_t>(uint64_t{4} * x / 3);
  const uint32_t stride = RoundUp<uint32_t>(x, 128);

  const float t = static_cast<float>(static_cast<uint32_t>(v + 15));
  const float rounded = std::round(t / 8.0F + 0.5F);
  const auto l = base::SaturateCast<uint32_t>(4.0F * (rounded + 2.0F));
  // The 16-bit wrap of 2L (or L) is the hardware's rule; below 32,768 lines it is 3L or 2L.
  const uint32_t extra = (IsHalfChromaFormat(format) ? 2 * l : l) % 65536;
  return (l + extra) * stride;
}

namespace imageflow_q8 {

ClrBeTilePlan PlanClrBeTiles(uint32_t w, uint32_t h, uint32_t format, uint32_t bits,
                             uint32_t tileLines) {
  const uint32_t half = IsHalfChromaFormat(format) ? 1 : 0;
  const uint64_t a = RoundUp<uint64_t>(((uint64_t{w} + 31) >> 3) & ~uint64_t{3}, 128);
  const uint64_t b = RoundUp<uint64_t>(a * ((uint64_t{h} + 3) >> 2), 512);
  const uint64_t c = RoundUp<uint64_t>(b >> half, 512);

  const uint64_t r = (RoundUp<uint64_t>(w, 32) * bits) >> 3;
  const uint64_t words = (r + 31) >> 5;
  const uint64_t d = RoundUp<uint64_t>(r, 128);
  const uint64_t q0 = base::DivideOrZero(words + 171, words);
  const uint64_t q1 = base::DivideOrZero(words + 103, words);
  const uint64_t t0 = RoundUp<uint64_t>(tileLines, 8) >> 2;
  const uint64_t t1 = half == 1 ? (uint64_t{tileLines} + 7) >> 3 : t0;

  ClrBeTilePlan plan{};
  plan.lineBytes = static_cast<uint32_t>(r);
  plan.planes[0] = {
      .size = b + ((t0 + q0) * 4 + 404) * d + 512, .alignment = kTileAlignment, .stride = d};
  plan.planes[1] = {
      .size = c + ((q1 + 100 + t1) * 4 + 4) * d + 512, .alignment = kTileAlignment, .stride = d};
  plan.compression[0] = {.compressed = 1,
                         .reserved = {0, 0},
                         .header_stride = a,
                         .header_size = b,
                         .payload_offset = b,
                         .payload_size = d * h,
                         .layout_flag = 1,
                         .valid = 1};
  plan.compression[1] = {.compressed = 1,
                         .reserved = {0, 0},
                         .header_stride = a,
                         .header_size = c,
                         .payload_offset = c,
                         .payload_size = RoundUp<uint64_t>((d * h) >> half, 128),
                         .layout_flag = 1,
                         .valid = 1};
  return plan;
}

MBNRPlan PlanMBNR(const sMsMbnrM$ConfigInfo& five, const sMsMbnrM$ConfigInfo& two) {
  const auto level = [](const sMsMbnrM$ConfigInfo& info, size_t k) {
    return StridedPlane(info.bytes[k], info.lines[k], kMBNRAlignment);
  };
  MBNRPlan plan{};
  plan.low = {level(two, 5), level(five, 0)};
  for (size_t j = 0; j < plan.high.size(); ++j) plan.high[j] = level(five, j + 1);
  return plan;
}

PyramidPlan PlanPyramid(uint32_t w, uint32_t h, uint32_t levels, uint32_t format, bool withScale0) {
  uint64_t lines = RoundUp<uint64_t>(h, 16);
  if (w == 0 || h == 0) {
    w = kPyrDefaultWidth;
    lines = kPyrDefaultLines;
  }
  PyramidPlan plan{};
  plan.levels = levels < kPyrMaxLevels ? levels : kPyrMaxLevels;
  plan.scale0 = StridedPlane(PyramidLineBytes(format, w), lines, kPyrAlignment);
  for (size_t j = 0; j < plan.levels; ++j) {
    plan.y[j] = StridedPlane(PyramidLineBytes(format, uint64_t{w} >> (j + 1)), lines >> (j + 1),
                             kPyrAlignment);
    plan.uv[j] =
        StridedPlane(PyramidLineBytes(format, uint64_t{w} >> j), lines >> (j + 1), kPyrAlignment);
  }
  // Without scale 0 the first UV level is a 128-byte stand-in.
  if (!withScale0 && plan.levels > 0) {
    plan.uv[0] = {.size = 128, .alignment = kPyrAlignment, .stride = 128};
  }
  return plan;
}

RawPlan PlanRaw(bool withPDData, uint64_t stride, uint64_t width, uint64_t lines) {
  RawPlan plan{};
  if (!withPDData) {
    plan.plane = {.size = lines * stride, .alignment = CImageFlow::rawAlignment, .stride = stride};
    return plan;
  }
  const uint64_t e = SideBandBytes(width);
  plan.sideBand = true;
  plan.plane = {
      .size = lines * (stride + e), .alignment = CImageFlow::rawCompAlignment, .stride = e};
  plan.compression[0] = {.compressed = 0,
                         .reserved = {0, 0},
                         .header_stride = e,
                         .header_size = e * lines,
                         .payload_offset = e * lines,
                         .payload_size = lines * stride,
                         .layout_flag = 0,
                         .valid = 1};
  return plan;
}

}  // namespace imageflow_q8
