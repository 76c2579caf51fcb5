// OV9762 probe, power, settings, modes, standby and streaming: see CImageSensorOV9762.h.
#include <cstring>

#include "q6isp/drivers/SENSOR/OV9762/CImageSensorOV9762.h"
#include "q6isp/drivers/SENSOR/OV9762/wire/ov9762.h"
#include "q6isp/drivers/SENSOR/sensor_nvm.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

using sensor_kit::RailField;
namespace reg = ov9762::reg;

constexpr uint16_t kLineLength = 1864;
constexpr uint32_t kFrameLength = 1074;
constexpr uint32_t kTemperaturePresent = 1017;
constexpr uint32_t kBlackLevelTarget = 1018;
constexpr uint8_t kDefaultBlackLevelTarget = 0x40;

void Ticks(int ticks) { KS_delay(0, ticks); }

}  // namespace

CImageSensorOV9762::CImageSensorOV9762(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensor(name, parent, hal::Window(), bus, ov9762::kAddress, module, false),
      set_(ov9762::BoardSetOf(sensor_kit::BoardId())) {
  totalH = kLineLength;
  totalV = kFrameLength;
  pixelFrequency = {.count = 1, .selected = 0};
  mipi = {.count = static_cast<int16_t>(set_.mipiCount), .selected = 0};
  streaming = 0;
  if (module != nullptr && module->nvmImage != nullptr)
    CLogger::Print("loading customDeviceData\n");
  NVMDataSet(sensor_kit::NewNvmImage(kNvmBytes, module), kNvmBytes);
  (void)ModuleInfoGet();
}

CImageSensorOV9762::~CImageSensorOV9762() = default;

const sPowerRailInfo& CImageSensorOV9762::Rails() const {
  return *reinterpret_cast<const sPowerRailInfo*>(powerRails);
}

void CImageSensorOV9762::PowerUp(const sPowerRailInfo& rails) {
  sensor_kit::RailSet(rails, RailField::k9, true);
  if (sensor_kit::RailPresent(rails, RailField::k10)) {
    Ticks(2);
    sensor_kit::RailSet(rails, RailField::k10, true);
  }
  Ticks(6);
}

void CImageSensorOV9762::PowerDown(const sPowerRailInfo& rails) {
  if (sensor_kit::RailPresent(rails, RailField::k10)) {
    sensor_kit::RailSet(rails, RailField::k10, false);
    Ticks(2);
  }
  sensor_kit::RailSet(rails, RailField::k9, false);
  Ticks(2);
}

void CImageSensorOV9762::PowerOn() { PowerUp(Rails()); }
void CImageSensorOV9762::PowerOff() { PowerDown(Rails()); }

CImageSensor* CImageSensorOV9762::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDeviceId) {
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerUp(rails);
  uint8_t id[2] = {};
  if (sensor_kit::ReadIdentity(*bus, ov9762::kAddress, reg::kIdentity, id, sizeof id) &&
      (id[0] << 8 | id[1]) == ov9762::kChipId) {
    auto* driver = new CImageSensorOV9762(name, parent, bus, module);
    driver->PowerRailUpdate(&rails);
    return driver;
  }
  PowerDown(rails);
  return nullptr;
}

uint32_t CImageSensorOV9762::IDGet() const { return ov9762::kChipId; }

uint32_t CImageSensorOV9762::Reset() { return Bus().Write8(reg::kSoftwareReset, 1); }

uint32_t CImageSensorOV9762::Standby(bool enter) {
  const sensor_kit::SensorBus bus = Bus();
  uint32_t result = 0;
  if (enter) {
    result = bus.Write8(reg::kModeSelect, 0);
    result |= bus.Write8(reg::kPllControl, 0x0D);
  } else {
    result = bus.Write8(reg::kPllControl, 0x05);
    result |= bus.Write8(reg::kModeSelect, 1);
  }
  streaming = 0;
  return result;
}

uint32_t CImageSensorOV9762::StreamingStart() {
  KS_delay(0, static_cast<TICKS>(os::Milliseconds(6)));
  const uint32_t result = Bus().Write8(reg::kModeSelect, 1);
  streaming = 1;
  return result;
}

uint32_t CImageSensorOV9762::StreamingStop() {
  const uint32_t result = Bus().Write8(reg::kModeSelect, 0);
  streaming = 0;
  return result;
}

void CImageSensorOV9762::ContextSwitchStreamingSuspend() {
  (void)Bus().Write8(reg::kGroupHold, toggle_ ? 0xE0 : 0xE1);
  toggle_ = !toggle_;
}

void CImageSensorOV9762::ContextSwitchStreamingResume() { (void)Bus().Write8(reg::kModeSelect, 1); }

uint32_t CImageSensorOV9762::ContextSwitchConfigGet(unsigned int config) const {
  return config == 0 ? 5 : config == 5 ? 0 : 0xFFFF;
}

void CImageSensorOV9762::ContextSwitch(unsigned int config) {
  const uint32_t alternate = ContextSwitchConfigGet(config);
  if (alternate < ov9762::kModeCount) ConfigUpdate(alternate);
}

uint32_t CImageSensorOV9762::InitSettingsSet(unsigned int settings) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kSoftwareReset, 1);
  Ticks(25);
  streaming = 0;
  lastGain_ = 0xFFFF;
  sendSensorConfig(ov9762::kCommonPairs, ov9762::kCommonSettings);
  if (settings < ov9762::kModeCount) {
    sendSensorConfig(ov9762::kModeSettings[settings].count, ov9762::kModeSettings[settings].pairs);
  } else {
    sendSensorConfig(ov9762::kCommonPairs, ov9762::kCommonSettings);
  }
  if (nvmDataBuffer[kTemperaturePresent] != 0) {
    sendSensorConfig(1, ov9762::kTemperatureCalibrated);
  } else {
    sendSensorConfig(7, ov9762::kTemperatureSettings);
  }
  const uint8_t target = nvmDataBuffer[kBlackLevelTarget];
  (void)bus.Write8(reg::kBlackLevelTarget, target != 0 ? target : kDefaultBlackLevelTarget);
  sendSensorConfig(ov9762::kTimingPairs, set_.timing);
  const uint16_t pll = set_.mipi[mipi.selected].pll;
  (void)bus.Write8(reg::kLinkPllHigh, static_cast<uint8_t>(pll >> 8));
  (void)bus.Write8(reg::kLinkPllLow, static_cast<uint8_t>(pll));
  return 0;
}

void CImageSensorOV9762::ConfigUpdate(unsigned long config) {
  if (config >= ov9762::kModeCount) return;
  const sCImageSensorConfig& mode = set_.modes[config];
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  totalV = mode.frameLength;
  mainClock = mode.pixelClock;
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
}

uint32_t CImageSensorOV9762::ConfigSet(unsigned long config) {
  if (config >= ov9762::kModeCount) return 1;
  ConfigUpdate(config);
  const sCImageSensorConfig& mode = set_.modes[config];
  const uint32_t result = InitSettingsSet(mode.settingsIndex);
  (void)OutputSizeSet(mode.width, mode.height);
  return result;
}

const sCImageSensorConfig* CImageSensorOV9762::ConfigGet(unsigned long config) const {
  return config < ov9762::kModeCount ? &set_.modes[config] : nullptr;
}

uint32_t CImageSensorOV9762::OutputSizeSet(unsigned short width, unsigned short height) {
  return Bus().Write16(reg::kOutputWidth, width) | Bus().Write16(reg::kOutputHeight, height);
}

uint32_t CImageSensorOV9762::StartPositionSet(unsigned short x, unsigned short y) {
  return Bus().Write16(reg::kXStart, x) | Bus().Write16(reg::kYStart, y);
}

uint32_t CImageSensorOV9762::InfoGet(sCImageSensorInfo* info) const {
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = ov9762::kAddress;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = 6;
  info->driverWords[1] = 2;
  info->word2048 = 3963;
  info->maxFrameDuration = 200'000;
  info->module = *moduleRecord;
  info->driverPair[0] = 844;
  info->sensorKind = 0;
  return 0;
}

void CImageSensorOV9762::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  if (a != nullptr) *a = false;
  if (b != nullptr) *b = sensor_kit::BoardId() == 132;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (d != nullptr) *d = false;
}

float CImageSensorOV9762::SensorTemperatureReadGet() {
  if (streaming != 0) {
    uint8_t value = 0;
    (void)Bus().Read(reg::kTemperature, &value, 1);
    (void)Bus().Write8(reg::kTemperature, 0x80);
    const auto celsius = static_cast<int8_t>(value);
    temperature = celsius < 0 ? int16_t{0} : int16_t{celsius};
  }
  return static_cast<float>(temperature);
}
