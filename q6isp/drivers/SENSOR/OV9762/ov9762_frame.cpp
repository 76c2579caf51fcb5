// OV9762 per-frame path, link frequency, binning and test patterns: see CImageSensorOV9762.h.
#include <algorithm>

#include "q6isp/drivers/SENSOR/OV9762/CImageSensorOV9762.h"
#include "q6isp/drivers/SENSOR/OV9762/wire/ov9762.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"

namespace {

namespace reg = ov9762::reg;

constexpr int32_t kExposureMargin = 14;
constexpr uint32_t kLineUnit = 16;
constexpr uint32_t kMaxExposure = 0x3'FFF0;
constexpr uint32_t kMaxExposureWithLength = 0x3'FFE0;
constexpr uint8_t kBinnedControl = 0x84;
constexpr uint8_t kBinnedAverageControl = 0x80;

constexpr uint8_t kPatternValues[] = {0x80, 0x84, 0x88, 0x8C, 0x82, 0x92};

}  // namespace

bool CImageSensorOV9762::Binned(unsigned int config) const {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr && (mode->hBinning != 0 || mode->vBinning != 0);
}

uint32_t CImageSensorOV9762::ExposureValue(uint32_t exposure, uint32_t frameLength,
                                           uint32_t most) const {
  const auto byLength = static_cast<int32_t>(totalH != 0 ? exposure / totalH : 0);
  const int32_t lines =
      std::max(std::min(static_cast<int32_t>(frameLength) - kExposureMargin, byLength), 0);
  const uint32_t value = lines == 0 ? kLineUnit : static_cast<uint32_t>(lines) * kLineUnit;
  return std::min(value, most);
}

uint32_t CImageSensorOV9762::TotalVSizeSet(unsigned int lines) {
  const uint32_t even = lines & ~1U;
  (void)Bus().Queue(reg::kFrameLength, even, 2);
  const uint32_t result = Bus().Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = even;
  return result;
}

uint32_t CImageSensorOV9762::ExposureUpdate(unsigned int exposure) {
  (void)Bus().Queue(reg::kExposure, ExposureValue(exposure, totalV, kMaxExposure), 3);
  return Bus().Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorOV9762::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  if (streaming == 0) return 0;
  const uint32_t even = frameLength & ~1U;
  (void)Bus().Queue(reg::kFrameLength, even, 2);
  (void)Bus().Queue(reg::kExposure, ExposureValue(exposure, frameLength, kMaxExposureWithLength),
                    3);
  const uint32_t result = Bus().Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) totalV = even;
  return result;
}

uint32_t CImageSensorOV9762::SensorAnalogGainQuery(unsigned short& gain) {
  return sensor_kit::GainTableCode(ov9762::kGainTable, ov9762::kGainSteps, gain);
}

uint32_t CImageSensorOV9762::AnalogGainUpdate(uBTColorEntry16 gain) {
  if (gain.channel[0] == lastGain_) return 0;
  uint16_t achieved = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(achieved);
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kAnalogGain, code, 1);
  const uint32_t result = bus.Trigger(true, kI2CUpdateAnalogGain);
  if (result != 0) return result;
  (void)bus.Queue(reg::kBlackLevelTrigger, 0x82, 1);
  (void)bus.Queue(reg::kBlackLevelTrigger, 0x02, 1);
  const uint32_t relatched = bus.Trigger(true, kI2CUpdateNoCheck);
  lastGain_ = achieved;
  return relatched;
}

uint32_t CImageSensorOV9762::DigitalGainUpdate(uBTColorEntry16) { return 0; }

uint32_t CImageSensorOV9762::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode == nullptr) return 0;
  const auto applied = std::clamp<uint32_t>(rate, mode->minFrameRate, mode->maxFrameRate);
  const uint64_t divisor = uint64_t{applied} * totalH;
  if (divisor == 0) return 0;
  totalV = static_cast<uint32_t>(mainClock * 256 / divisor);
  (void)Bus().Write16(reg::kFrameLength, static_cast<uint16_t>(totalV));
  return applied;
}

uint32_t CImageSensorOV9762::LatchPointLineCountGet(eImageSensorUpdateType type) {
  switch (static_cast<uint32_t>(type)) {
    case 1:
    case 2:
    case 4:
      return 11;
    case 3:
      return 19;
    default:
      return 0;
  }
}

uint32_t CImageSensorOV9762::MipiFreqConfigSet(unsigned long index) {
  if (index >= set_.mipiCount) return 1;
  if (index == mipi.selected || streaming == 0) {
    mipi.selected = static_cast<uint16_t>(index);
    return 0;
  }
  mipi.selected = static_cast<uint16_t>(index);
  const uint16_t pll = set_.mipi[index].pll;
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kMipiControl, 3);
  (void)bus.Write8(reg::kMipiClock, 0xF0);
  (void)bus.Write8(reg::kGroupHold, ov9762::kGroupHoldStart);
  (void)bus.Write8(reg::kLinkPllHigh, static_cast<uint8_t>(pll >> 8));
  (void)bus.Write8(reg::kLinkPllLow, static_cast<uint8_t>(pll));
  (void)bus.Write8(reg::kGroupHold, ov9762::kGroupHoldEnd);
  (void)bus.Write8(reg::kGroupHold, ov9762::kGroupHoldLaunch);
  return bus.Trigger(false, kI2CUpdateNoCheck);
}

uint32_t CImageSensorOV9762::MipiFreqGet(unsigned long index) {
  return index < set_.mipiCount ? set_.mipi[index].frequency : 0;
}

uint32_t CImageSensorOV9762::PixFreqGet(unsigned long) {
  const uint32_t board = sensor_kit::BoardId();
  if (board == 17 || board == 132) return 59'693'878;
  if (board == 44 || board == 45) return 60'000'000;
  return 65'816'327;
}

uint32_t CImageSensorOV9762::SetBinningMode(eImageSensorBinningType mode) {
  const auto type = static_cast<uint32_t>(mode);
  if (type != 1 && type != 2) return 1;
  (void)Bus().Queue(reg::kBinningControl, type == 1 ? kBinnedControl : kBinnedAverageControl, 1);
  return Bus().Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorOV9762::BinningModeSupportGet(unsigned int config, unsigned int* supported) {
  if (supported != nullptr) *supported = Binned(config) ? 3 : 0;
}

uint32_t CImageSensorOV9762::ConfigBinningModeGet(unsigned int config) {
  return Binned(config) ? 2 : 0;
}

uint32_t CImageSensorOV9762::InverseBinningGainFactorSet(unsigned short factor) {
  uint8_t control = kBinnedControl;
  if (factor == 256) {
    inverseBinningGainFactor = 256;
    inverseBinningGainFlag = 1;
  } else if (factor == 128) {
    inverseBinningGainFactor = 512;
    inverseBinningGainFlag = 2;
    control = kBinnedAverageControl;
  } else {
    inverseBinningGainFlag = 1;
  }
  (void)Bus().Queue(reg::kBinningControl, control, 1);
  return Bus().Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorOV9762::TestPatternSet(unsigned int pattern, bool enable) {
  const uint8_t value = enable && pattern < std::size(kPatternValues) ? kPatternValues[pattern] : 0;
  (void)Bus().Queue(reg::kTestPattern, value, 1);
  (void)Bus().Trigger(false, kI2CUpdateNoCheck);
}
