// The base tuning's computed answers: the black-level offset interpolation and its host curve,
// the defect-pixel mode, the noise-filter settings and the colour-transfer scale factors.
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/tuning_metadata.h"
#include "vrn/os/heap.h"

namespace {

/// The noise filter's curve without adaptation: 9 entries of 2048, a ramp down, then zeros.
constexpr std::array<uint16_t, 65> kBuiltInNoiseCurve = [] {
  std::array<uint16_t, 65> curve{};
  for (size_t i = 0; i < 9; ++i) curve[i] = 2048;
  for (size_t i = 0; i < 7; ++i) curve[9 + i] = static_cast<uint16_t>(1792 - 256 * i);
  return curve;
}();

void CopyBuiltInCurve(unsigned short* curve) {
  std::copy(kBuiltInNoiseCurve.begin(), kBuiltInNoiseCurve.end(), curve);
}

/// The adapted curve's knots: x, and the value there (fixed point, 8 fraction bits).
struct Knot {
  int64_t x;
  int64_t value;
};

int64_t Interpolate(const Knot& a, const Knot& b, int64_t x) {
  return a.value + (b.value - a.value) * (x - a.x) / (b.x - a.x);
}

}  // namespace

BlackLevelCurve::~BlackLevelCurve() { Free(); }

void BlackLevelCurve::Free() {
  _vrnFree(gains_);
  _vrnFree(offsets_);
  gains_ = nullptr;
  offsets_ = nullptr;
}

void BlackLevelCurve::OverrideSet(uint32_t value) {
  if (value == 0) {
    override_ = 0;
  } else if (count_ != 0) {
    override_ = 1;
  }
}

void BlackLevelCurve::Resize(uint32_t points) {
  if (override_ != 0) return;
  if (points == 0) {
    count_ = 0;
    writeCursor_ = 0;
    return;
  }
  if (points > count_) {
    Free();
    // The host chooses the size: an allocation that fails leaves the curve empty.
    gains_ = static_cast<uint16_t*>(_vrnCalloc(points, sizeof(uint16_t)));
    offsets_ = static_cast<int16_t*>(_vrnCalloc(points, sizeof(int16_t)));
  }
  count_ = gains_ != nullptr && offsets_ != nullptr ? static_cast<uint16_t>(points) : 0;
  writeCursor_ = 0;
}

void BlackLevelCurve::Write(uint32_t value) {
  if (override_ != 0 || writeCursor_ >= 2u * count_) return;
  const size_t point = writeCursor_ / 2;
  if (writeCursor_ % 2 == 0) {
    gains_[point] = static_cast<uint16_t>(value);
  } else {
    offsets_[point] = static_cast<int16_t>(value);
  }
  ++writeCursor_;
}

uint32_t BlackLevelCurve::CountGet() {
  readCursor_ = 0;
  return count_;
}

uint32_t BlackLevelCurve::Read() {
  const size_t point = readCursor_ / 2;
  const bool gain = readCursor_ % 2 == 0;
  ++readCursor_;
  return gain ? uint32_t{gains_[point]} : static_cast<uint32_t>(int32_t{offsets_[point]});
}

void CSensorTuningParam::PropertyWrite(unsigned int property, unsigned int value) {
  switch (property) {
    case kPropertyCurveOverride:
      blcCurve.OverrideSet(value);
      break;
    case kPropertyCurveCount:
      blcCurve.Resize(value);
      break;
    case kPropertyCurveData:
      blcCurve.Write(value);
      break;
    default:
      break;
  }
}

void CSensorTuningParam::PropertyRead(unsigned int property, unsigned int* value) {
  switch (property) {
    case kPropertyCurveOverride:
      *value = blcCurve.OverrideGet();
      break;
    case kPropertyCurveCount:
      *value = blcCurve.CountGet();
      break;
    case kPropertyCurveData:
      if (blcCurve.ReadPending()) *value = blcCurve.Read();
      break;
    default:
      break;
  }
}

int CSensorTuningParam::BLCOffsetAdjustmentGet(const q6isp::sMetaData* metadata,
                                               const sBLCOffsetCurve& builtIn) {
  const bool host = blcCurve.InUse();
  const size_t count = host ? blcCurve.Count() : builtIn.count;
  if (count == 0) return 0;
  const auto gain = [&](size_t i) -> int64_t { return host ? blcCurve.Gain(i) : builtIn.gains[i]; };
  const auto offset = [&](size_t i) -> int64_t {
    return host ? blcCurve.Offset(i) : builtIn.offsets[i];
  };
  // 64 bits: a gain word above 2^24 would overflow x 256; no divisor yet at stream start gives
  // gain 0, the first offset.
  const q6isp::sAETuningInputs inputs = q6isp::TuningInputsOf(*metadata);
  const int64_t g =
      base::DivideOrZero(int64_t{inputs.blcGain} * 256, int64_t{inputs.blcGainDivisor});
  if (g <= gain(0)) return static_cast<int16_t>(offset(0));
  if (g >= gain(count - 1)) return static_cast<int16_t>(offset(count - 1));
  size_t i = 1;
  while (gain(i) < g) ++i;
  const int64_t interpolated =
      (offset(i - 1) * (gain(i) - g) + offset(i) * (g - gain(i - 1))) / (gain(i) - gain(i - 1));
  return static_cast<int16_t>(interpolated);
}

void CSensorTuningParam::DPCSettings(unsigned short analogGain, unsigned short digitalGain,
                                     unsigned short ispGain, unsigned short lux,
                                     unsigned int integrationUs, unsigned char* mode) {
  constexpr unsigned char kStatic = 1, kDynamic = 2;
  const uint64_t product = uint64_t{analogGain} * digitalGain * ispGain;
  const bool lowGain = analogGain <= 1535 && digitalGain <= 256 && product <= 0xFFFE'FFFF &&
                       (product & ~uint64_t{0xFFFF}) <= 0x2000'0000;
  *mode = lowGain && integrationUs <= 66'667 && lux >= 5 ? kStatic : kDynamic;
}

void CSensorTuningParam::CTFScaleFactorGet(bool, unsigned short level, unsigned char* first,
                                           unsigned char* second, unsigned char* third,
                                           unsigned char* fourth) {
  const unsigned limited = std::min<unsigned>(level, 384);
  *first = *third = static_cast<unsigned char>(limited / 8);
  *second = *fourth = static_cast<unsigned char>(3 * limited / 32);
}

void CSensorTuningParam::NFSetting(unsigned int, unsigned short, bool enable, bool, bool fixedMode,
                                   unsigned short level, sCLRProcNFConfig* record, unsigned char*,
                                   unsigned short* curve) {
  *record = {.enable = 0,
             .threshold = {716, 716, 614, 512},
             .curveEnable = 1,
             .scale = 716,
             .range = 1024,
             .level = 0,
             .fixedMode = fixedMode};
  if (fixedMode) {
    record->threshold[0] = 1536;
    record->threshold[1] = record->threshold[2] = record->threshold[3] = 512;
    record->scale = 1024;
    CopyBuiltInCurve(curve);
    return;
  }
  if (!enable) {
    CopyBuiltInCurve(curve);
    return;
  }
  const uint32_t limited = std::min<uint32_t>(level, 512);
  const uint32_t scaled = (716 * limited) >> 8;
  record->scale = static_cast<uint16_t>(scaled);
  record->threshold[0] = record->threshold[1] = scaled;
  const int32_t above = int32_t{level} - 256;
  record->level = static_cast<uint8_t>(std::clamp((above * 171 + 32768) >> 16, 0, 2));
  constexpr int64_t kTop = 838'861;
  const int64_t peak = std::clamp<int64_t>(int64_t{above} * 1092, 0, kTop);
  const Knot knots[] = {{0, kTop}, {32, peak}, {48, 0}, {64, 0}};
  for (int64_t i = 0; i < 65; ++i) {
    const size_t k = i < 32 ? 0 : i < 48 ? 1 : 2;
    const int64_t value = Interpolate(knots[k], knots[k + 1], i);
    curve[i] = static_cast<uint16_t>(std::min<int64_t>((value + 128) >> 8, 65535));
  }
}

void CSensorTuningParam::NFSettingQ6(bool variant, sCLRProcNFConfigQ6* record) {
  *record = variant ? sCLRProcNFConfigQ6{{1536, 512, 512, 512, 512, 512}, 1024}
                    : sCLRProcNFConfigQ6{{717, 717, 614, 614, 512, 512}, 717};
}

int CSensorTuningParam::IsSlowSyncEnabled(const q6isp::sMetaData* metadata) {
  if (metadata == nullptr || imageSensor == nullptr) return 0;
  switch (imageSensor->GetProjectID()) {
    case 23:
    case 25:
    case 35:
    case 44:
    case 49:
    case 57:
    case 88:
      return metadata->head.controlA == metadata->head.controlB ? 1 : 0;
    default:
      return 0;
  }
}
