// OV7739 and OV7736 per-frame path, module memory and answers: see CImageSensorOV7739.h.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/OV7739/CImageSensorOV7739.h"
#include "q6isp/drivers/SENSOR/OV7739/wire/ov7739.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"

namespace {

namespace reg = ov7739::reg;

constexpr int32_t kExposureMargin = 4;
constexpr uint32_t kMaxExposure = 0xF'FFFF;
constexpr uint32_t kLineUnit = 16;
constexpr uint32_t kLatchLine = 9;
constexpr uint32_t kBoardWithOwnColour = 8;

/// Bytes of the module information that these sensors fill raw.
constexpr size_t kRecordBytesCleared = 54;
constexpr size_t kRecordBytesFromOtp = 57;

}  // namespace

uint32_t CImageSensorOV7739::ExposureValue(uint32_t exposure, uint32_t frameLength) const {
  const auto byLength = static_cast<int32_t>(totalH != 0 ? exposure / totalH : 0);
  const int32_t lines =
      std::max(std::min(static_cast<int32_t>(frameLength) - kExposureMargin, byLength), 0);
  const uint32_t value = lines == 0 ? kLineUnit : static_cast<uint32_t>(lines) * kLineUnit;
  return std::min(value, kMaxExposure);
}

uint32_t CImageSensorOV7739::ExposureUpdate(unsigned int exposure) {
  const uint32_t value = ExposureValue(exposure, totalV);
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kExposureHigh, value >> 16, 1);
  (void)bus.Queue(reg::kExposure, value & 0xFFFF, 2);
  return bus.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorOV7739::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  const uint32_t value = ExposureValue(exposure, frameLength);
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kExposureHigh, value >> 16, 1);
  (void)bus.Queue(reg::kExposure, value & 0xFFFF, 2);
  (void)bus.Queue(reg::kFrameLength, frameLength & 0xFFFF, 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) totalV = frameLength;
  return result;
}

uint32_t CImageSensorOV7739::TotalVSizeSet(unsigned int lines) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kFrameLength, lines & 0xFFFF, 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

uint32_t CImageSensorOV7739::SensorAnalogGainQuery(unsigned short& gain) {
  return sensor_kit::GainTableCode(ov7739::kGainTable, ov7739::kGainSteps, gain);
}

eDeviceI2CUpdateType CImageSensorOV7739::GainUpdateKind() const { return kI2CUpdateAnalogGain; }
eDeviceI2CUpdateType CImageSensorOV7736::GainUpdateKind() const { return kI2CUpdateNoCheck; }

uint32_t CImageSensorOV7739::AnalogGainUpdate(uBTColorEntry16 gain) {
  uint16_t asked = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(asked);
  (void)Bus().Queue(reg::kAnalogGain, code, 1);
  return Bus().Trigger(true, GainUpdateKind());
}

uint32_t CImageSensorOV7739::DigitalGainUpdate(uBTColorEntry16) { return 0; }

uint32_t CImageSensorOV7739::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode == nullptr) return 0;
  const auto applied = std::clamp<uint32_t>(rate, mode->minFrameRate, mode->maxFrameRate);
  const uint64_t divisor = uint64_t{applied} * totalH;
  if (divisor == 0) return 0;
  totalV = static_cast<uint32_t>(mainClock * 256 / divisor);
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write16(reg::kLineLength, totalH);
  (void)bus.Write16(reg::kFrameLength, static_cast<uint16_t>(totalV));
  (void)bus.Write16(reg::kFrameLengthCopy, static_cast<uint16_t>(totalV));
  return applied;
}

uint32_t CImageSensorOV7739::LatchPointLineCountGet(eImageSensorUpdateType type) {
  const auto kind = static_cast<uint32_t>(type);
  return kind >= 1 && kind <= 4 ? kLatchLine : 0;
}

void CImageSensorOV7739::TestPatternSet(unsigned int, bool enable) {
  (void)Bus().Queue(reg::kTestPattern, enable ? 0x80 : 0, 1);
  (void)Bus().Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorOV7739::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  if (IsExternalNVMDataLoaded(offset, length) != 0 || nvmDataBuffer == nullptr) return;
  const sensor_kit::SensorBus bus = Bus();
  if (!otpLoaded_) {
    for (uint16_t i = 0; i < ov7739::kOtpBytes; ++i) {
      (void)bus.Write8(static_cast<uint16_t>(reg::kOtpBuffer + i), 0);
    }
    (void)bus.Write8(reg::kOtpLoad, 0);
    (void)bus.Write8(reg::kOtpLoad, 1);
  }
  Wait25Ms();
  // The buffer registers hold 16 bytes, and so does the image: nothing past them is read.
  const uint32_t end = std::min<uint64_t>(uint64_t{offset} + length, nvmDataSize);
  for (uint32_t at = offset; at < end; ++at) {
    (void)bus.Read(static_cast<uint16_t>(reg::kOtpBuffer + at % 256), nvmDataBuffer + at, 1);
  }
}

uint32_t CImageSensorOV7739::ModuleInfoGet() {
  NVMDataLoadFromSensor(0, kNvmBytes);
  const uint8_t* otp = nvmDataBuffer;
  sCImageSensorModuleInfo& info = *moduleRecord;
  auto* raw = reinterpret_cast<uint8_t*>(&info);
  std::memset(raw + kRecordBytesCleared, 0, kRecordBytesFromOtp - kRecordBytesCleared);
  std::memcpy(raw + kRecordBytesFromOtp, otp, 5);
  info.year = (otp[5] >> 1) & 0x0F;
  info.month = static_cast<uint16_t>(otp[6] >> 3 | (otp[5] & 1) << 5);
  info.day = otp[6] & 0x07;
  info.config1 = otp[10] & 0x03;
  info.lens = {.present = 1, .id = static_cast<uint16_t>((otp[10] >> 2) & 0x03)};
  info.irFilter = {.present = 1, .id = static_cast<uint16_t>(otp[13] & 0x0F)};
  info.word88 = 0;  // The module-version word.
  const bool own = sensor_kit::BoardId() == kBoardWithOwnColour && (otp[13] & 0x80) != 0;
  const auto a = static_cast<uint16_t>(otp[own ? 14 : 11] * 128);
  const auto b = static_cast<uint16_t>(otp[own ? 15 : 12] * 128);
  info.color[0] = {.rgA = a, .bgA = b, .rgD50 = a, .bgD50 = b};
  return 0;
}

uint32_t CImageSensorOV7739::InfoGet(sCImageSensorInfo* info) const {
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = ov7739::kAddress;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = 1;
  info->driverWords[1] = 2;
  info->word2048 = 4096;
  info->maxFrameDuration = 200'000;
  info->module = *moduleRecord;
  info->driverPair[0] = 14340;
  info->sensorKind = 0;
  return 0;
}
