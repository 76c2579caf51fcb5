// The chip classes' computed getters: the crop and fusion-padding limits over the zoom, the
// master/slave focus estimator's defaults, the noise-reduction sharpening overrides and the
// IMX353 family's noise-filter knob.
#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/bases/sensor_tuning_row.h"
#include "q6isp/bases/tuning_metadata.h"
#include "q6isp/filters/Algorithm/AF/MasterSlaveAFEstimatorConfigParams.h"
#include "vrn/os/environment.h"

namespace {

using sensor_tuning::SensorTuningRow;

// Answers 0 while no environment exists. As 0 is not 162, the widening in
// FusionPaddingRequirementGet then stays off.
uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

/// Zoom is given in 1/1024.
double ZoomOf(unsigned short zoom) { return zoom / 1024.0; }

/// trunc(value), saturated: the zoom and sizes come from the host.
int64_t Trunc(double value) { return base::SaturateCast<int32_t>(value); }

/// The tallest crop of the band from 1.5x to 2.0x: it shrinks with the zoom down to 2082 lines.
int64_t BandHeight(double z) {
  // The loss reaches its cap near 1.53x: 1.5x gives t = 504 and 2099 lines, 1.6x gives t = 567 and
  // so 2082. The branches meet at 2603 - 521 = 2082, so the height does not jump there.
  const int64_t t = Trunc((1.0 - 1.0 / z) * 1512);
  return t > 521 ? 2082 : 2603 - t;
}

// The narrowest width in the band from 1.5x to 2.0x, shared by the crop and the padding so that
// both describe the same window.
constexpr int64_t kBandWidth = 2486;

// ZoomBandCrop fills it with the margin cut from each side, ZoomBandPadding with a whole width and
// height.
struct Limit {
  int64_t x;
  int64_t y;
};

Limit ZoomBandCrop(double width, double height, double z) {
  if (z < 1.5) return {0, 0};
  if (z < 2.0) {
    // A 4000-wide frame keeps 2500 columns at 1.6x. At 1.75x it would keep 2285, so 2486 takes
    // over and each side loses (4000 - 2486) / 2 = 757.
    const int64_t w = std::max(Trunc(width / z), kBandWidth);
    return {(static_cast<int64_t>(width) - w) / 2,
            (static_cast<int64_t>(height) - BandHeight(z)) / 2};
  }
  // From 2.0x the window is larger than the zoomed frame by 1.3 across and 1.5 down: 4000x3000 at
  // 2.0x keeps 2600x2250, which makes the margins 700 and 375.
  return {(static_cast<int64_t>(width) - Trunc(width / z * 1.3)) / 2,
          (static_cast<int64_t>(height) - Trunc(height / z * 1.5)) / 2};
}

Limit ZoomBandPadding(double width, double height, double z) {
  if (z < 1.5) {
    // Fixed margins are added first, then the side that falls short of the frame's aspect grows;
    // neither shrinks. 6000x3000 at 1.25x gives 5270x2970, whose ratio 1.77 is below 2, so the
    // width becomes 5940.
    uint16_t w = static_cast<uint16_t>(Trunc(width / z) + 470);
    uint16_t h = static_cast<uint16_t>(Trunc(height / z) + 570);
    const double aspect = width / height;
    const double ratio = static_cast<double>(w) / h;
    if (ratio < aspect) {
      w = static_cast<uint16_t>(Trunc(aspect * h));
    } else if (ratio > aspect) {
      h = static_cast<uint16_t>(Trunc(w / aspect));
    }
    // The margins can exceed the frame at a low zoom, so each side is capped on its own.
    return {std::min<int64_t>(static_cast<int64_t>(width), w),
            std::min<int64_t>(static_cast<int64_t>(height), h)};
  }
  if (z < 2.0) {
    const int64_t scaled = Trunc(width / z);
    // For the non-negative sizes that arrive here this is the larger of the two widths, as in
    // ZoomBandCrop: 2285 becomes 2486, 2500 stays.
    return {scaled < 0 || scaled > kBandWidth - 1 ? scaled : kBandWidth, BandHeight(z)};
  }
  // The factors must match those of ZoomBandCrop, so that the padded size is the frame less both
  // crop margins, up to rounding.
  return {Trunc(width / z * 1.3), Trunc(height / z * 1.5)};
}

void Write(const Limit& limit, unsigned short* x, unsigned short* y) {
  *x = static_cast<unsigned short>(limit.x);
  *y = static_cast<unsigned short>(limit.y);
}

/// The slave focus range of the estimator's defaults, and its narrow form.
constexpr float kSlaveRange[2][2] = {{6.51f, 6.75f}, {5.95f, 6.15f}};

// Stores a value and marks it as overriding; pairs not passed here keep what the caller had. The
// fraction is dropped, so callers that want rounding add 0.499 first.
void SetPair(sIspNrSharpeningTuning& record, size_t pair, double value) {
  record.pairs[pair] = {.value = base::SaturateCast<uint8_t>(value), .override = 1};
}

/// The sharpening gain over the frame's noise factor `f`, 1.0 = 128.
double SharpeningGain(float f) { return ((f - 0.55) * -0.33 / 0.45 + 1) * 128; }

/// The knob over the frame's total gain, 8.8: 140 up to 32x, 180 from 64x, linear between.
unsigned char KnobOverGain(uint32_t gain) {
  // The two early returns also keep the unsigned subtractions below from wrapping. A gain of 48x
  // is 12288 and gives (140 * 4096 + 180 * 4096) / 8192 = 160.
  if (gain <= 8192) return 140;
  if (gain >= 16384) return 180;
  return static_cast<unsigned char>((140 * (16384 - gain) + 180 * (gain - 8192)) / 8192);
}

}  // namespace

void CSensorTuningParamChip::SensorCropLimitGet(unsigned short configuration, unsigned short width,
                                                unsigned short height, unsigned short zoom,
                                                unsigned short* x, unsigned short* y) {
  using sensor_tuning::CropLimit;
  const SensorTuningRow& row = Row();
  // Both the chip's rule and the configuration must apply; otherwise the base class decides.
  if (row.cropLimit == CropLimit::kBase || !row.cropLimitConfigs.Has(configuration)) {
    return CSensorTuningParam::SensorCropLimitGet(configuration, width, height, zoom, x, y);
  }
  const double z = ZoomOf(zoom);
  if (row.cropLimit == CropLimit::kZoomBands) return Write(ZoomBandCrop(width, height, z), x, y);
  // The remaining rule crops to the central half, a margin of 1000 on a 4000-wide frame. Up to and
  // including 2.0x it writes nothing, so the caller's values in x and y stand.
  if (z > 2.0) {
    Write({(width - Trunc(width * 0.5)) / 2, (height - Trunc(height * 0.5)) / 2}, x, y);
  }
}

void CSensorTuningParamChip::FusionPaddingRequirementGet(unsigned short configuration,
                                                         unsigned short width,
                                                         unsigned short height, unsigned short zoom,
                                                         unsigned short* x, unsigned short* y) {
  const SensorTuningRow& row = Row();
  // The crop's configuration list serves here too, so a change to it moves both getters.
  if (!row.fusionPadding || !row.cropLimitConfigs.Has(configuration)) {
    return CSensorTuningParam::FusionPaddingRequirementGet(configuration, width, height, zoom, x,
                                                           y);
  }
  Limit limit = ZoomBandPadding(width, height, ZoomOf(zoom));
  // The extra tenth comes after the zoom rule and is capped at the frame again: a width of 2486
  // becomes 2734 if the frame is that wide.
  if (row.fusionWidenOn162 && Platform() == 162) {
    limit = {Trunc(std::min<double>(limit.x * 1.1, width)),
             Trunc(std::min<double>(limit.y * 1.1, height))};
  }
  Write(limit, x, y);
}

int CSensorTuningParamChip::MSEstimatorDefaultSlopeGet(float* slope) {
  // The same slope is the initialSlope of MSEstimatorConfigGet; keep the two equal.
  if (!Row().msEstimator) return CSensorTuningParam::MSEstimatorDefaultSlopeGet(slope);
  *slope = 2.72f;
  return 1;
}

int CSensorTuningParamChip::MSEstimatorDefaultOffsetGet(float* offset) {
  const SensorTuningRow& row = Row();
  if (!row.msEstimator) return CSensorTuningParam::MSEstimatorDefaultOffsetGet(offset);
  *offset = row.msAlternate.Has(Platform()) ? -4.8f : -4.2f;
  return 1;
}

int CSensorTuningParamChip::MSEstimatorConfigGet(MasterSlaveAFEstimatorConfigParams* config) {
  const SensorTuningRow& row = Row();
  if (!row.msEstimator) return CSensorTuningParam::MSEstimatorConfigGet(config);
  // The platform list that selects the other default offset selects the second slave range here,
  // 0.20 wide instead of 0.24.
  const float* slave = kSlaveRange[row.msAlternate.Has(Platform()) ? 1 : 0];
  config->cfgReserved = 1;
  config->modeSwitch = 1;
  config->slopeNoiseFactor = 6.25e-6f;
  config->baseNoise = 8.1e-5f;
  config->slopeProcessNoise = 1.5e-6f;
  config->offsetProcessNoise = 1.0e-7f;
  config->slopeSwitchVar = 0.012f;
  config->offsetSwitchVar = 2.0e-5f;
  config->slopeVarMin = 1.0e-4f;
  config->offsetVarMin = 1.6e-5f;
  config->slopeVarMax = 0.02f;
  config->offsetVarMax = 0.0025f;
  config->masterMin = 3.95f;
  config->masterMax = 4.08f;
  config->slaveMin = slave[0];
  config->slaveMax = slave[1];
  config->initialSlope = 2.72f;
  config->initialOffset = -4.2f;
  config->masterRef = 0.0f;
  config->slaveRef = 0.0f;
  config->innovationGate = 9.0f;
  config->reinitWindow = 3;
  config->reinitVarThreshold = 1.0e-4f;
  config->reinitVarFactor = 2.0f;
  return 1;
}

void CSensorTuningParamChip::IspNrSharpeningGet(sIspNrSharpeningTuning* record, bool flag1,
                                                bool flag2, unsigned int value1,
                                                unsigned int value2, float f) {
  using sensor_tuning::NrSharpening;
  const bool flagsClear = !flag1 && !flag2;
  const bool valuesZero = value1 == 0 && value2 == 0;
  switch (Row().nrSharpening) {
    case NrSharpening::kNone:
      return CSensorTuningParam::IspNrSharpeningGet(record, flag1, flag2, value1, value2, f);
    case NrSharpening::kIMX343:
      // With either flag set the record stays as the caller passed it.
      if (!flagsClear) return;
      if (!valuesZero) {
        // Any non-zero value selects this larger set; with both zero only pairs 15 and 9 are
        // overridden.
        SetPair(*record, 15, 249);
        SetPair(*record, 9, 217);
        for (size_t pair = 3; pair <= 6; ++pair) SetPair(*record, pair, 166);
        SetPair(*record, 14, 153);
      } else {
        SetPair(*record, 15, 144);
        SetPair(*record, 9, 179);
      }
      return;
    case NrSharpening::kIMX354:
    case NrSharpening::kIMX514: {
      if (!flagsClear || !valuesZero) return;
      // The gain falls as the noise factor rises: f = 0.55 gives 128, f = 1.0 gives 0.67 * 128 =
      // 85.76, stored as 86 in pairs 10 and 11.
      const double k = SharpeningGain(f);
      SetPair(*record, 15, 96);
      SetPair(*record, 10, k + 0.499);
      SetPair(*record, 11, k + 0.499);
      // The only difference between the two chips. At f = 1.0 it stores 85.76 * 1.7 = 145.79 as
      // 146; a gain above 150 saturates at 255.
      if (Row().nrSharpening == NrSharpening::kIMX354) SetPair(*record, 9, k * 1.7 + 0.499);
      return;
    }
    case NrSharpening::kIMX372:
      // One non-zero value still allows the override; only both together prevent it.
      if (flagsClear && !(value1 != 0 && value2 != 0)) SetPair(*record, 15, 88);
      return;
  }
}

void CSensorTuningParamChip::SNFKnobAdjust(const q6isp::sMetaData* metadata, bool flag,
                                           unsigned char& knob) {
  if (!Row().snfKnob) return CSensorTuningParam::SNFKnobAdjust(metadata, flag, knob);
  const q6isp::sAETuningInputs inputs = q6isp::TuningInputsOf(*metadata);
  // A manual exposure bypasses the gain curve. The four modes get a fixed knob, and any other mode
  // leaves the caller's knob alone.
  if (inputs.overrideMarker[0] != 0 || inputs.overrideMarker[1] != 0) {
    const uint8_t mode = inputs.sensorMode;
    if (mode == 2 || mode == 3 || mode == 7 || mode == 8) knob = 128;
    return;
  }
  // Without the gain marker the knob is left unchanged, unless the flag asks for the curve anyway.
  if (inputs.gainMarker == 0 && !flag) return;
  // 64 bits: three 16-bit gains.
  const uint64_t product = uint64_t{inputs.gain[0]} * inputs.gain[1] * inputs.gain[2];
  // Three 8.8 factors carry 24 fraction bits, so dropping 16 returns to 8.8: 8x, 4x and 1x give
  // 8192, which is 32x and a knob of 140. Larger products stop at 65535.
  const uint32_t gain = product >= 0xFFFF'0000 ? 65535 : static_cast<uint32_t>(product >> 16);
  knob = KnobOverGain(gain);
}
