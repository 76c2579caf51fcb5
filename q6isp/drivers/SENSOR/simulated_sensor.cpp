// The answers the placeholder sensor and the simulated core share: see CImageSensorDummy.h.
#include <cstring>

#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"

namespace {

constexpr uint32_t kIdentity = 0xBEEF;
constexpr uint32_t kBusSpeed = 400'000;
constexpr uint32_t kInfoWord = 2;
constexpr uint16_t kInfoTrailingWord = 0xFFFF;
constexpr uint16_t kInitialLineLength = 640;
constexpr uint32_t kInitialFrameLength = 480;
constexpr uint64_t kInitialPixelClock = 7'663'872;

}  // namespace

CImageSensorSimulated::CImageSensorSimulated(const char* name, CObject* parent, bool fake,
                                             const sCImageSensorConfig* modes)
    : CImageSensor(name, parent, hal::Window(), nullptr, kAddress, nullptr, fake), modes_(modes) {
  currentConfig = 0;
  totalH = kInitialLineLength;
  totalV = kInitialFrameLength;
  mainClock = kInitialPixelClock;
  lineTime = static_cast<float>(kInitialLineLength) * 1'000'000.0F /
             static_cast<float>(kInitialPixelClock);
  streaming = 0;
}

uint32_t CImageSensorSimulated::IDGet() const { return kIdentity; }
uint32_t CImageSensorSimulated::Reset() { return 0; }
uint32_t CImageSensorSimulated::Standby(bool) { return 0; }
uint32_t CImageSensorSimulated::InitSettingsSet(unsigned int) { return 0; }
uint32_t CImageSensorSimulated::ModuleInfoGet() { return 0; }

uint32_t CImageSensorSimulated::ConfigSet(unsigned long config) {
  // Callers stay below the mode count; a mode past it is kept out of the table.
  if (config >= kModeCount) return 0;
  const sCImageSensorConfig& mode = modes_[config];
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  mainClock = mode.pixelClock;
  totalV = mode.frameLength;
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
  return 0;
}

const sCImageSensorConfig* CImageSensorSimulated::ConfigGet(unsigned long config) const {
  return config < kModeCount ? &modes_[config] : nullptr;
}

uint32_t CImageSensorSimulated::FrameRateSet(unsigned short) { return 0; }
uint32_t CImageSensorSimulated::AnalogGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorSimulated::DigitalGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorSimulated::ExposureUpdate(unsigned int) { return 0; }
uint32_t CImageSensorSimulated::ExposureWithTotalVUpdate(unsigned int, unsigned int) { return 0; }
uint32_t CImageSensorSimulated::OutputSizeSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorSimulated::StartPositionSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorSimulated::TotalVSizeSet(unsigned int) { return 0; }
uint32_t CImageSensorSimulated::LatchPointLineCountGet(eImageSensorUpdateType) { return 0; }
uint32_t CImageSensorSimulated::SensorAnalogGainQuery(unsigned short&) { return 0; }

uint32_t CImageSensorSimulated::InfoGet(sCImageSensorInfo* info) const {
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = kAddress;
  info->i2cSpeed = kBusSpeed;
  info->driverWords[0] = stateWord_;
  info->driverWords[1] = kInfoWord;
  info->word2048 = 2048;
  info->maxFrameDuration = 0;
  info->module = *moduleRecord;
  info->driverPair[0] = kInfoTrailingWord;
  info->sensorKind = 0;
  return 0;
}
