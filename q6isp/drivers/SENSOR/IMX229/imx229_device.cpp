// IMX229 probe, power, register settings and mode selection: see CImageSensorIMX229.h.
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX229/CImageSensorIMX229.h"
#include "q6isp/drivers/SENSOR/IMX229/wire/imx229.h"
#include "q6isp/drivers/SENSOR/sensor_nvm.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "vrn/core/CLogger.h"

namespace {

using sensor_kit::RailField;
namespace reg = imx229::reg;

constexpr uint16_t kProbeLineLength = 3448;
constexpr uint32_t kProbeFrameLength = 2720;
constexpr uint16_t kHdrRatio = 1024;  ///< 4.0.
constexpr uint32_t kTestPatterns = 6;
constexpr uint32_t kMasterClockSource = 2'400'000'000;

/// Step 8 of the settings, and the tuning pair queued with them.
constexpr uint16_t kOutputTuning[][2] = {{0x50C3, 7}, {0x50C2, 7}, {0x50C0, 1}, {0x50C1, 1}};
constexpr uint32_t kTuningAUnity = 0x00B1'00B3;
constexpr uint32_t kTuningBUnity = 0x00FF'0000;
constexpr uint8_t kDataFormat = 0x5F;
constexpr uint8_t kMirrorFlip = 3;

}  // namespace

CImageSensorIMX229::CImageSensorIMX229(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensor(name, parent, hal::Window(), bus, imx229::kAddress, module, false) {
  totalH = kProbeLineLength;
  totalV = kProbeFrameLength;
  requestedHdrRatio = kHdrRatio;
  activeHdrRatio = kHdrRatio;
  mipi = {.count = imx229::kMipiFreqCount, .selected = 0};
  pixelFrequency = {.count = 1, .selected = 0};
  testPatternCount = kTestPatterns;
  NVMDataSet(sensor_kit::NewNvmImage(kNvmBytes, module), kNvmBytes);
}

CImageSensorIMX229::~CImageSensorIMX229() = default;

void CImageSensorIMX229::PowerUp(const sPowerRailInfo& rails) {
  sensor_kit::RailSet(rails, RailField::k9, true);
  if (sensor_kit::RailPresent(rails, RailField::k10)) {
    ISP_delay(0, 2);
    sensor_kit::RailSet(rails, RailField::k10, true);
  }
  sensor_kit::RailSet(rails, RailField::k7, true);
  ISP_delay(0, 6);
}

void CImageSensorIMX229::PowerDown(const sPowerRailInfo& rails) {
  if (sensor_kit::RailPresent(rails, RailField::k7)) {
    sensor_kit::RailSet(rails, RailField::k7, false);
    ISP_delay(0, 2);
  }
  if (sensor_kit::RailPresent(rails, RailField::k10)) {
    sensor_kit::RailSet(rails, RailField::k10, false);
    ISP_delay(0, 2);
  }
  sensor_kit::RailSet(rails, RailField::k9, false);
  ISP_delay(0, 2);
}

const sPowerRailInfo& CImageSensorIMX229::Rails() const {
  return *reinterpret_cast<const sPowerRailInfo*>(powerRails);
}

CImageSensor* CImageSensorIMX229::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDeviceId) {
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerUp(rails);
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx229::kAddress, reg::kIdentity, id, sizeof id)) {
    PowerDown(rails);
    return nullptr;
  }
  if ((id[0] & imx229::kIdentityNibbleMask) != imx229::kIdentityLowNibble ||
      id[1] != imx229::kIdentitySecond) {
    PowerDown(rails);
    return nullptr;
  }
  auto* driver = new CImageSensorIMX229(name, parent, bus, module);
  driver->PowerRailUpdate(&rails);
  return driver;
}

void CImageSensorIMX229::PowerOn() { PowerUp(Rails()); }
void CImageSensorIMX229::PowerOff() { PowerDown(Rails()); }

uint32_t CImageSensorIMX229::IDGet() const { return 0x229; }

uint32_t CImageSensorIMX229::Reset() {
  streaming = 0;
  return Bus().Write8(reg::kSoftwareReset, 1);
}

uint32_t CImageSensorIMX229::Standby(bool) {
  streaming = 0;
  return Bus().Write8(reg::kModeSelect, 0);
}

uint32_t CImageSensorIMX229::StreamingStart() {
  streaming = 1;
  return Bus().Write8(reg::kModeSelect, 1);
}

uint32_t CImageSensorIMX229::StreamingStop() {
  streaming = 0;
  return Bus().Write8(reg::kModeSelect, 0);
}

uint32_t CImageSensorIMX229::InitSettingsSet(unsigned int settings) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kModeSelect, 0);
  (void)bus.Write8(reg::kSoftwareReset, 1);
  streaming = 0;
  ISP_delay(0, 2);
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessFirst);
  ISP_delay(0, 20);
  (void)bus.Write8(reg::kAccessCode, imx229::kAccessSecond);
  ISP_delay(0, 2);
  sendSensorConfig(imx229::kCommonPairs, imx229::kCommonSettings);
  CLogger::Print("GK Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
                 nvmDataBuffer[0x10] << 8 | nvmDataBuffer[0x11], 1, 1, 0, settings);
  if (settings < imx229::kModeCount) {
    sendSensorConfig(imx229::kModeSettings[settings].count, imx229::kModeSettings[settings].pairs);
    mainClock = imx229::kPixelClock;
  }
  (void)bus.Write8(reg::kOrientation, kMirrorFlip);
  const imx229::sMipiFreq& link = imx229::_IMX229_P84x_MIPI_Freq[mipi.selected];
  (void)bus.Write8(reg::kLinkPrePllDivider, static_cast<uint8_t>(link.preDivider));
  (void)bus.Write16(reg::kLinkPllMultiplier, link.multiplier);
  (void)bus.Write8(reg::kCsiTiming, settings == 2 || settings == 3 ? link.csiBinned : link.csiFull);
  for (const auto& [address, value] : kOutputTuning) {
    (void)bus.Write8(address, static_cast<uint8_t>(value));
  }
  (void)bus.Queue(reg::kGainTuningA, kTuningAUnity, 4);
  (void)bus.Queue(reg::kGainTuningB, kTuningBUnity, 4);
  (void)bus.Write8(reg::kDataFormat, kDataFormat);
  context_ = 0;
  return 0;
}

void CImageSensorIMX229::ConfigUpdate(unsigned long config) {
  if (!ModeIndexValid(config)) return;
  const sCImageSensorConfig& mode = imx229::kConfigs[config];
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  totalV = mode.frameLength;
  mainClock = mode.pixelClock;
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
  const uint32_t a = (mode.masterClock >> 8) & 0xFF;
  const uint32_t b = mode.masterClock & 0xFF;
  InputClockSet(a != 0 && b != 0 ? kMasterClockSource / a / b : 0);
}

uint32_t CImageSensorIMX229::ConfigSet(unsigned long config) {
  if (!ModeIndexValid(config)) return 1;
  ConfigUpdate(config);
  const sCImageSensorConfig& mode = imx229::kConfigs[config];
  const uint32_t result = InitSettingsSet(mode.settingsIndex);
  (void)OutputSizeSet(mode.width, mode.height);
  return result;
}

const sCImageSensorConfig* CImageSensorIMX229::ConfigGet(unsigned long config) const {
  return ModeIndexValid(config) ? &imx229::kConfigs[config] : nullptr;
}

void CImageSensorIMX229::InputClockSet(unsigned int hz) { inputClock = hz; }

uint32_t CImageSensorIMX229::OutputSizeSet(unsigned short width, unsigned short height) {
  const sensor_kit::SensorBus bus = Bus();
  uint32_t result = bus.Write16(reg::kOutputWidth, width);
  result |= bus.Write16(reg::kOutputWidth + reg::kContextStride, width);
  result |= bus.Write16(reg::kOutputHeight, height);
  result |= bus.Write16(reg::kOutputHeight + reg::kContextStride, height);
  return result;
}

uint32_t CImageSensorIMX229::StartPositionSet(unsigned short x, unsigned short y) {
  const sensor_kit::SensorBus bus = Bus();
  uint32_t result = bus.Write16(reg::kCropXStart, x);
  result |= bus.Write16(reg::kCropXStart + reg::kContextStride, x);
  result |= bus.Write16(reg::kCropYStart, y);
  result |= bus.Write16(reg::kCropYStart + reg::kContextStride, y);
  return result;
}

uint32_t CImageSensorIMX229::InfoGet(sCImageSensorInfo* info) const {
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = imx229::kAddress;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = 6;
  info->driverWords[1] = 2;
  info->word2048 = 2048;
  info->maxFrameDuration = 1'000'000;
  moduleRecord->focus.present = 1;
  info->module = *moduleRecord;
  info->driverPair[0] = 364;
  info->sensorKind = 0;
  return 0;
}

uint32_t CImageSensorIMX229::InterfaceType() const { return 0; }
uint32_t CImageSensorIMX229::IsHDRConfiguration(unsigned int) { return 0; }

void CImageSensorIMX229::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  static constexpr uint32_t kBoardsWithout[] = {35, 36, 56, 57, 59, 60, 61, 62};
  const uint32_t board = sensor_kit::BoardId();
  bool second = true;
  for (uint32_t id : kBoardsWithout) second = second && board != id;
  if (a != nullptr) *a = true;
  if (b != nullptr) *b = second;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (d != nullptr) *d = false;
}

void CImageSensorIMX229::BinningModeSupportGet(unsigned int config, unsigned int* supported) {
  if (supported != nullptr) *supported = config == 2 || config == 3 ? 4 : 0;
}
