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

const sCImageSensorConfig* CImageSensorSimulated::ModeTable(uint16_t width0, uint16_t height0) {
  // Modes 0 and 1 run at two frames a second, mode 2 at 29.97; the two classes' tables differ
  // only in mode 0's size.
  static constexpr auto kMode = [](uint16_t width, uint16_t height) {
    return sCImageSensorConfig{.sensorId = 0x3650,
                               .width = width,
                               .height = height,
                               .hBinning = 1,
                               .vBinning = 1,
                               .modeBytes = {0, 1},
                               .maxFrameRate = 512,
                               .minFrameRate = 256,
                               .lineLength = 2348,
                               .frameLength = 3264,
                               .pixelClock = 7'663'872,
                               .settingsIndex = 0,
                               .blackLevel = 16,
                               .secondModeWord = 2,
                               .modeFlags = 0,
                               .readoutX = 0,
                               .readoutY = 0,
                               .masterClock = 0x12,
                               .pixelFormat = kFEPixelFormatRaw10};
  };
  static constexpr sCImageSensorConfig kMode1 = [] {
    sCImageSensorConfig mode = kMode(1280, 960);
    mode.lineLength = 4696;
    mode.frameLength = 6528;
    mode.pixelClock = 15'327'744;
    return mode;
  }();
  static constexpr sCImageSensorConfig kMode2{.sensorId = 0xBEEF,
                                              .width = 4032,
                                              .height = 3024,
                                              .hBinning = 0,
                                              .vBinning = 0,
                                              .modeBytes = {0, 1},
                                              .maxFrameRate = 7672,
                                              .minFrameRate = 256,
                                              .lineLength = 4416,
                                              .frameLength = 5124,
                                              .pixelClock = 678'857'143,
                                              .settingsIndex = 1,
                                              .blackLevel = 64,
                                              .secondModeWord = 21,
                                              .modeFlags = 3,
                                              .readoutX = 32,
                                              .readoutY = 0,
                                              .masterClock = 0x528,
                                              .pixelFormat = kFEPixelFormatRaw10};
  static constexpr sCImageSensorConfig kPlaceholder[kModeCount] = {kMode(672, 512), kMode1, kMode2};
  static constexpr sCImageSensorConfig kCore[kModeCount] = {kMode(640, 480), kMode1, kMode2};
  return width0 == kPlaceholder[0].width && height0 == kPlaceholder[0].height ? kPlaceholder
                                                                              : kCore;
}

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
