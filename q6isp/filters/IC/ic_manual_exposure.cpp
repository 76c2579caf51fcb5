// The manual commands' exposure arithmetic, in unsigned 64-bit integers.
#include "q6isp/filters/IC/ic_manual_exposure.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace q6isp {
namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
/// The second readout's share of a manual exposure.
constexpr uint64_t kSecondReadoutDivisor = 4'000'000;
constexpr uint32_t kFastReadoutUs = 7'800;
/// 0.016086 s in single precision times 10^6, truncated.
constexpr uint32_t kSlowReadoutUs = 16'085;
constexpr uint32_t kFastRateFps = 59;
constexpr uint64_t kRatePeriodNumerator = 256'000'000;  ///< µs × 256.
constexpr int64_t kExposureLineMargin = 4;

}  // namespace

sManualModeTerms ModeTermsOf(const sCImageSensorConfig& config) {
  return {.lineLength = config.lineLength,
          .minFrameLength = config.frameLength,
          .pixelRate = config.pixelClock,
          .maxFrameRate = config.maxFrameRate,
          .minFrameRate = config.minFrameRate};
}

uint64_t ExposureClocks(uint32_t pixelClock, uint32_t us) {
  return uint64_t{pixelClock} * us / kMicrosecondsPerSecond;
}

uint32_t FreeFrameLength(const sManualModeTerms& mode, uint64_t exposure) {
  const uint64_t lines = std::max(base::DivideOrZero(exposure, uint64_t{mode.lineLength}),
                                  uint64_t{mode.minFrameLength});
  // A mode without a minimum rate (or line length) has no longest frame: the bound that would
  // divide by zero is skipped, so that frame length 0 never reaches the sensor.
  if (mode.minFrameRate == 0 || mode.lineLength == 0) return base::SaturateCast<uint32_t>(lines);
  const uint64_t cap = uint64_t{mode.pixelRate} * 256 / mode.minFrameRate / mode.lineLength;
  return base::SaturateCast<uint32_t>(std::min(lines, cap));
}

uint32_t RateFrameLength(const sManualModeTerms& mode, uint32_t rate) {
  const uint64_t clocks = base::DivideOrZero(uint64_t{mode.pixelRate} * 256, uint64_t{rate});
  return base::SaturateCast<uint32_t>(base::DivideOrZero(clocks, uint64_t{mode.lineLength}));
}

uint32_t SecondReadoutTimeUs(uint32_t currentRate) {
  return (currentRate >> 8) >= kFastRateFps ? kFastReadoutUs : kSlowReadoutUs;
}

sSecondReadoutPlan SecondReadoutPlan(bool available, uint64_t clockMicroseconds,
                                     uint32_t exposureUs, uint32_t rate, uint32_t currentRate,
                                     float lineTimeUs) {
  const uint32_t readout = SecondReadoutTimeUs(currentRate);
  const uint64_t period = base::DivideOrZero(kRatePeriodNumerator, uint64_t{rate});
  if (!available || (rate != 0 && uint64_t{exposureUs} + readout >= period)) return {0, 0};
  const float offset = base::DivideOrZero(static_cast<float>(readout), lineTimeUs);
  return {.exposure = base::SaturateCast<uint32_t>(clockMicroseconds / kSecondReadoutDivisor),
          .readoutOffset = base::SaturateCast<uint32_t>(offset)};
}

sRateChange FrameRateChange(const sManualModeTerms& mode, uint32_t rate, uint32_t exposure) {
  const uint64_t byRate =
      base::DivideOrZero(uint64_t{mode.minFrameLength} * mode.maxFrameRate, uint64_t{rate});
  const uint64_t exposureLines = base::DivideOrZero(uint64_t{exposure}, uint64_t{mode.lineLength});
  const uint64_t length = std::max({byRate, uint64_t{mode.minFrameLength}, exposureLines});
  const int64_t room = (static_cast<int64_t>(length) - kExposureLineMargin) * mode.lineLength;
  return {.frameLength = base::SaturateCast<uint32_t>(length),
          .exposure = static_cast<uint32_t>(std::clamp<int64_t>(room, 0, exposure))};
}

uint64_t ExposureBookkeeping(uint16_t analogGain, uint32_t exposure, uint16_t ispGain,
                             uint16_t sensorDigitalGain, uint16_t hdrSecondary) {
  uint64_t word = uint64_t{analogGain} * exposure >> 8;
  word = word * ispGain >> 8;
  word = word * sensorDigitalGain >> 8;
  return word * hdrSecondary >> 8;
}

}  // namespace q6isp
