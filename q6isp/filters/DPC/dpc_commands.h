// The defect-pixel filter's commands: their codes and the argument record of each. The records
// travel inside the image only. A leading "one" byte is what the stream controller sets; the
// handlers do not read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dpc {

enum Code : int {
  kCaptureInfoSet = 1,
  kCaptureInfoGet = 2,
  kStaticDefectsTableSet = 3,
  kLux2KnobTableSet = 4,
  kKnob2SettingsTableSet = 5,
  kPerFrameParamsGet = 6,
  kRefused = 7,
  kCtrlValueOverride = 8,
  kMaxDynCountOverride = 9,
  kDynThreshold0Override = 10,
  kDynThreshold1Override = 11,
  kDespThreshold0Override = 12,
  kDespThreshold1Override = 13,
  kMaxCornerOverride = 14,
  kMaxEdgeOverride = 15,
  kMaxCenterOverride = 16,
  kSensorNoiseModelParamSet = 17,  ///< Also 18 and 19.
  kCorrectionModeSet = 20,
  kCoeffParamSet = 21,
  kGainCapSet = 22,
  kLowLightLuxSet = 23,
  kPropertyWrite = 24,
  kPropertyRead = 25,
  kLastCode = 25,
};

/// Bit n − 1 for each code n that has a handler.
inline constexpr uint32_t kValidCodes = 0x01FFFFBF;

/// The property that switches dynamic correction off.
inline constexpr uint32_t kDPCOffProperty = 1152;

struct CaptureInfo {
  uint8_t reserved[4];
  uint32_t value[2];
};
static_assert(sizeof(CaptureInfo) == 12 && offsetof(CaptureInfo, value) == 4);

struct StaticDefectsTable {
  uint8_t one;
  const uint32_t* table;  ///< Entries of 4 bytes.
  uint32_t count;
};
static_assert(sizeof(StaticDefectsTable) == 24 && offsetof(StaticDefectsTable, table) == 8 &&
              offsetof(StaticDefectsTable, count) == 16);

/// A 36-byte table, for codes 4 and 5.
struct KnobTable {
  uint8_t reserved[8];
  const uint8_t* table;
};
static_assert(sizeof(KnobTable) == 16 && offsetof(KnobTable, table) == 8);

/// The answer of code 6.
struct PerFrameParams {
  uint16_t reserved0;
  uint16_t lux;
  uint16_t sensorMode;
  uint16_t reserved6;
  uint32_t integrationLines;
  uint32_t thirdExposure;
  uint16_t analogGain;
  uint16_t digitalGain;
  uint16_t ispGain;
};
static_assert(sizeof(PerFrameParams) == 24 && offsetof(PerFrameParams, integrationLines) == 8 &&
              offsetof(PerFrameParams, analogGain) == 16 &&
              offsetof(PerFrameParams, ispGain) == 20);

/// Codes 8 and 9; `Value` is i32 for the control value, u32 for the dynamic count.
template <typename Value>
struct ValueOverride {
  uint8_t one;
  Value value;
  uint8_t enable;
};
static_assert(sizeof(ValueOverride<int32_t>) == 12 &&
              offsetof(ValueOverride<int32_t>, enable) == 8);

/// Codes 10 to 13: a value per colour plane; bit p of the mask selects plane p.
struct ThresholdOverride {
  uint8_t one;
  uint16_t value[4];
  uint8_t planeMask;
};
static_assert(sizeof(ThresholdOverride) == 12 && offsetof(ThresholdOverride, value) == 2 &&
              offsetof(ThresholdOverride, planeMask) == 10);

/// Codes 14 to 16.
struct LimitOverride {
  uint8_t one;
  uint8_t value[4];
  uint8_t planeMask;
};
static_assert(sizeof(LimitOverride) == 6 && offsetof(LimitOverride, planeMask) == 5);

struct NoiseModelParams {
  uint8_t reserved[16];
  uint32_t words[4];  ///< The sensor noise model: m0, then a, c and b in 16.16.
};
static_assert(sizeof(NoiseModelParams) == 32 && offsetof(NoiseModelParams, words) == 16);

/// Code 20.
struct CorrectionMode {
  uint8_t reserved[8];
  uint8_t one;
  uint8_t pad9[7];
  uint8_t mode;  ///< 1 or 2.
  uint8_t pad17[7];
};
static_assert(sizeof(CorrectionMode) == 24 && offsetof(CorrectionMode, mode) == 16);

struct CoeffParam {
  uint8_t reserved[16];
  uint32_t type;
  uint16_t index;
  uint8_t data[64];
  uint8_t pad[2];
};
static_assert(sizeof(CoeffParam) == 88 && offsetof(CoeffParam, index) == 20 &&
              offsetof(CoeffParam, data) == 22);

struct GainCap {
  uint8_t reserved[16];
  uint16_t cap[2];
};
static_assert(sizeof(GainCap) == 20 && offsetof(GainCap, cap) == 16);

struct LowLightLux {
  uint8_t reserved[8];
  uint8_t one;
  uint8_t pad9[7];
  uint16_t lux;
  uint8_t flag;
  uint8_t pad19[5];
};
static_assert(sizeof(LowLightLux) == 24 && offsetof(LowLightLux, lux) == 16 &&
              offsetof(LowLightLux, flag) == 18);

/// Codes 24 and 25; the read answers in `value`.
struct Property {
  uint8_t reserved[8];
  uint8_t one;
  uint8_t pad9[7];
  uint32_t id;
  uint32_t value;
};
static_assert(sizeof(Property) == 24 && offsetof(Property, id) == 16 &&
              offsetof(Property, value) == 20);

}  // namespace dpc
