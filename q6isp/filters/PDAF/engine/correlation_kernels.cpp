// The focus-map correlation: both profiles resampled to the band layout's step, then per tile and
// shift the sums of a normalised cross-correlation, and per record the disparity at the peak of
// the correlation curve. Sums are 32-bit integers turned into f32 once per tile and shift; the
// vector block adds each block of eight left or right values in 16 bits first.
#include <algorithm>

#include "base/lanes.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"

namespace PDAF::PixelEngine {

namespace {

namespace lanes = base::lanes;

constexpr uint16_t kInvalid = 65535;

void Resample(uint32_t factor, uint32_t length, const uint16_t* in, uint16_t* out) {
  if (length == 0) return;
  switch (factor) {
    case 1:
      for (uint32_t j = 0; j < length; ++j) out[j] = in[j];
      break;
    case 2:
      out[0] = in[0];
      for (uint32_t j = 1; j < length; ++j) {
        const uint16_t a = in[j - 1], b = in[j];
        out[2 * j - 1] =
            a == kInvalid || b == kInvalid ? kInvalid : static_cast<uint16_t>((a + b + 1) >> 1);
        out[2 * j] = b;
      }
      break;
    case 4:
      out[0] = in[0];
      for (uint32_t j = 1; j < length; ++j) {
        const uint16_t a = in[j - 1], b = in[j];
        if (a == kInvalid || b == kInvalid) {
          out[4 * j - 3] = out[4 * j - 2] = out[4 * j - 1] = kInvalid;
        } else {
          const uint32_t half = (uint32_t{a} + b + 1) >> 1;
          out[4 * j - 2] = static_cast<uint16_t>(half);
          out[4 * j - 3] = static_cast<uint16_t>((half + 1 + a) >> 1);
          out[4 * j - 1] = static_cast<uint16_t>((half + 1 + b) >> 1);
        }
        out[4 * j] = b;
      }
      break;
    default:
      break;
  }
}

/// The samples of one tile's window.
struct Window {
  uint32_t start;
  uint32_t count;  ///< A multiple of 8.
};

/// The scalar sums of one shift: pairs with an invalid value left out.
void AddShift(const uint16_t* left, const uint16_t* right, uint32_t count,
              CorrelationRecord::Group& group) {
  uint32_t sumL = 0, sumL2 = 0, sumR = 0, sumR2 = 0, sumLR = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t l = left[i], r = right[i];
    if (l == kInvalid || r == kInvalid) continue;
    sumL += l, sumL2 += l * l, sumR += r, sumR2 += r * r, sumLR += l * r;
  }
  group.sumL += static_cast<float>(sumL);
  group.sumL2 += static_cast<float>(sumL2);
  group.sumR += static_cast<float>(sumR);
  group.sumLR += static_cast<float>(sumLR);
  group.sumR2 += static_cast<float>(sumR2);
}

void CorrelateScalar(ShiftRange range, const uint16_t* left, const uint16_t* right, Window window,
                     CorrelationRecord& record) {
  if (range.shiftMin > range.shiftMax || window.count == 0) return;
  for (int32_t shift = range.shiftMin; shift <= range.shiftMax; ++shift) {
    const int32_t group = shift - range.shiftMin;
    if (group >= static_cast<int32_t>(kCorrelationGroups)) break;
    AddShift(left + window.start, right + static_cast<int64_t>(window.start) + shift, window.count,
             record.groups[group]);
  }
}

void CorrelateVector(const uint16_t* left, const uint16_t* right, Window window,
                     CorrelationRecord& record) {
  const int32_t count = static_cast<int32_t>(window.count);
  float groups[2][40];
  correlateEightShiftsVector(count, left + window.start, right + window.start, groups[0]);
  correlateEightShiftsVector(count, left + window.start, right + window.start + 8, groups[1]);
  for (uint32_t half = 0; half < 2; ++half) {
    for (uint32_t j = 0; j < 8; ++j) {
      const float* g = &groups[half][5 * j];
      record.groups[half * 8 + j] = {g[0], g[1], g[2], g[3], g[4]};
    }
  }
}

}  // namespace

void accumulateCorrelation(bool useVectors, const BandLayout& layout, ShiftRange range,
                           const uint16_t* left, const uint16_t* right, uint16_t* resampledLeft,
                           uint16_t* resampledRight, CorrelationRecord* records) {
  Resample(layout.step, layout.unitsAlong, left, resampledLeft);
  Resample(layout.step, layout.unitsAlong, right, resampledRight);
  uint32_t end = 0;
  for (uint32_t t = 0; t < layout.tileColumns; ++t) {
    const uint32_t start = t == 0 ? layout.marginSamples : end;
    end = std::min(end + layout.tileSamples, layout.usableSamples);
    const Window window{start, end > start ? (end - start) & ~7u : 0};
    CorrelationRecord& record = records[t];
    record.sampleCount = window.count;
    if (useVectors) {
      CorrelateVector(resampledLeft, resampledRight, window, record);
    } else {
      CorrelateScalar(range, resampledLeft, resampledRight, window, record);
    }
  }
}

void correlateEightShiftsVector(int32_t samples, const uint16_t* left, const uint16_t* right,
                                float out[40]) {
  using lanes::U16x8, lanes::U32x8;
  uint32_t sumL[8] = {}, sumR[8] = {};
  U32x8 sumL2[8], sumR2[8], sumLR[8];
  for (uint32_t j = 0; j < 8; ++j) sumL2[j] = sumR2[j] = sumLR[j] = U32x8::Splat(0);
  const U16x8 invalid = U16x8::Splat(kInvalid), zero = U16x8::Splat(0);
  for (int32_t i = 0; i + 8 <= samples; i += 8) {
    const U16x8 l = U16x8::Load(left + i);
    const U16x8 lInvalid = lanes::Equal(l, invalid);
    for (uint32_t j = 0; j < 8; ++j) {
      const U16x8 r = U16x8::Load(right + i - 8 + j);
      const U16x8 masked = lanes::BitOr(lInvalid, lanes::Equal(r, invalid));
      const U16x8 lm = lanes::Select(masked, zero, l), rm = lanes::Select(masked, zero, r);
      sumL[j] += lanes::Sum(lm);  // Eight values in 16 bits, then into the total.
      sumR[j] += lanes::Sum(rm);
      sumL2[j] = lanes::Add(sumL2[j], lanes::MultiplyWide(lm, lm));
      sumR2[j] = lanes::Add(sumR2[j], lanes::MultiplyWide(rm, rm));
      sumLR[j] = lanes::Add(sumLR[j], lanes::MultiplyWide(lm, rm));
    }
  }
  for (uint32_t j = 0; j < 8; ++j) {
    out[5 * j + 0] = static_cast<float>(samples >= 1 ? sumL[j] : 0);
    out[5 * j + 1] = static_cast<float>(samples >= 1 ? lanes::Sum(sumL2[j]) : 0);
    out[5 * j + 2] = static_cast<float>(samples >= 1 ? sumR[j] : 0);
    out[5 * j + 3] = static_cast<float>(samples >= 1 ? lanes::Sum(sumLR[j]) : 0);
    out[5 * j + 4] = static_cast<float>(samples >= 1 ? lanes::Sum(sumR2[j]) : 0);
  }
}

}  // namespace PDAF::PixelEngine
