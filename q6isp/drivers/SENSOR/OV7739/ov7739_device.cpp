// OV7739 and OV7736 probes, settings, modes, standby and streaming: see CImageSensorOV7739.h.
#include <cstring>

#include "q6isp/drivers/SENSOR/OV7739/CImageSensorOV7739.h"
#include "q6isp/drivers/SENSOR/OV7739/wire/ov7739.h"
#include "q6isp/drivers/SENSOR/sensor_nvm.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "rtxc/rtxc.h"
#include "vrn/os/os.h"

namespace {

namespace reg = ov7739::reg;

constexpr uint16_t kLineLength = 840;
constexpr uint32_t kFrameLength = 3936;
constexpr uint32_t kBoardWithOwnWindow = 8;
constexpr uint32_t kBoardWithOwnClock = 7;
constexpr uint32_t kOV7739Id = 0x7739;
constexpr uint32_t kOV7736Id = 0x7736;

/// (register, value) rows written one at a time.
struct Row {
  uint16_t reg;
  uint8_t value;
};
constexpr Row kStandby[] = {{reg::kPadOutput1, 0x9F},   {reg::kPadOutput2, 0xF0},
                            {reg::kMipiControl, 0x14},  {reg::kMipiPhy2, 0x08},
                            {reg::kMipiControl2, 0xD0}, {reg::kSoftwareControl, 0x42}};
constexpr Row kStreamOV7739[] = {
    {reg::kSystemControl, 0x23}, {reg::kSoftwareControl, 0x02}, {reg::kPadOutput1, 0x00},
    {reg::kPadOutput2, 0x00},    {reg::kMipiControl, 0x04},     {reg::kMipiPhy2, 0x00},
    {reg::kMipiControl2, 0x10},  {reg::kSoftwareControl, 0x02}, {reg::kSystemControl, 0x20}};
constexpr Row kStreamOV7736[] = {
    {reg::kGroupHold, 0x00},    {reg::kMipiPhy, 0x50},         {reg::kMipiTiming2, 0x33},
    {reg::kGroupHold, 0x10},    {reg::kGroupHold, 0xA0},       {reg::kPadOutput1, 0x00},
    {reg::kPadOutput2, 0x00},   {reg::kMipiControl, 0x04},     {reg::kMipiPhy2, 0x00},
    {reg::kMipiControl2, 0x10}, {reg::kSoftwareControl, 0x02}, {reg::kSystemControl, 0x20}};

template <size_t N>
void WriteRows(const sensor_kit::SensorBus& bus, const Row (&rows)[N]) {
  for (const Row& row : rows) (void)bus.Write8(row.reg, row.value);
}

bool ExpectedIdAccepts(const sSensorModuleDeviceData* module, uint32_t id) {
  return module == nullptr || module->expectedSensorId == 0 || module->expectedSensorId == id;
}

}  // namespace

void CImageSensorOV7739::Wait25Ms() { KS_delay(0, static_cast<TICKS>(os::Milliseconds(25))); }

CImageSensorOV7739::CImageSensorOV7739(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module, unsigned long modes)
    : CImageSensor(name, parent, hal::Window(), bus, ov7739::kAddress, module, false),
      modes_(modes == ov7739::kModeCount ? ov7739::kConfigs : ov7739::kOV7736Configs),
      modeCount_(modes) {
  totalH = kLineLength;
  totalV = kFrameLength;
  NVMDataSet(sensor_kit::NewNvmImage(kNvmBytes, module), kNvmBytes);
}

CImageSensorOV7739::~CImageSensorOV7739() = default;

CImageSensor* CImageSensorOV7739::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long) {
  return IsAttached(bus, name, parent, module, position);
}

CImageSensor* CImageSensorOV7739::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char) {
  if (!ExpectedIdAccepts(module, kOV7739Id)) return nullptr;
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, ov7739::kAddress, reg::kIdentity, id, sizeof id)) {
    return nullptr;
  }
  if (id[0] != ov7739::kIdentityFirst || id[1] != ov7739::kIdentityOV7739) return nullptr;
  auto* driver = new CImageSensorOV7739(name, parent, bus, module, ov7739::kModeCount);
  (void)driver->ModuleInfoGet();
  return driver;
}

uint32_t CImageSensorOV7739::IDGet() const { return 0x7739; }

uint32_t CImageSensorOV7739::Reset() {
  return Bus().Write8(reg::kSoftwareControl, ov7739::kSoftwareReset);
}

uint32_t CImageSensorOV7739::Standby(bool enter) {
  if (!enter) return StreamingStart();
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kOtpLoad, 0);
  (void)bus.Write8(reg::kOtpLoad, 1);
  if (KeepsOtpLoaded()) otpLoaded_ = true;
  WriteRows(bus, kStandby);
  streaming = 0;
  return 0;
}

uint32_t CImageSensorOV7739::StreamingStart() {
  WriteRows(Bus(), kStreamOV7739);
  streaming = 1;
  return 0;
}

uint32_t CImageSensorOV7739::StreamingStop() { return Standby(true); }

uint32_t CImageSensorOV7739::InitSettingsSet(unsigned int settings) {
  (void)Bus().Write8(reg::kSoftwareControl, ov7739::kSoftwareReset);
  Wait25Ms();
  switch (settings) {
    case 0:
      if (sensor_kit::BoardId() == kBoardWithOwnWindow) {
        sendSensorConfig(std::size(ov7739::kSettings0Board8) / 2, ov7739::kSettings0Board8);
      } else {
        sendSensorConfig(std::size(ov7739::kSettings0) / 2, ov7739::kSettings0);
      }
      break;
    case 1:
      sendSensorConfig(std::size(ov7739::kSettings1) / 2, ov7739::kSettings1);
      break;
    case 2:
      sendSensorConfig(std::size(ov7739::kSettings2) / 2, ov7739::kSettings2);
      break;
    default:
      break;
  }
  return 0;
}

void CImageSensorOV7739::TakeMode(const sCImageSensorConfig& mode, unsigned long config) {
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  mainClock = mode.pixelClock;
  totalV = mode.frameLength;
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
}

uint32_t CImageSensorOV7739::ConfigSet(unsigned long config) {
  if (config >= modeCount_) return 1;
  const sCImageSensorConfig& mode = modes_[config];
  TakeMode(mode, config);
  const uint32_t result = InitSettingsSet(mode.settingsIndex);
  (void)OutputSizeSet(mode.width, mode.height);
  return result;
}

const sCImageSensorConfig* CImageSensorOV7739::ConfigGet(unsigned long config) const {
  return config < modeCount_ ? &modes_[config] : nullptr;
}

uint32_t CImageSensorOV7739::OutputSizeSet(unsigned short width, unsigned short height) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write16(reg::kWidth, width);
  (void)bus.Write16(reg::kOutputWidth, width);
  (void)bus.Write16(reg::kHeight, height);
  return bus.Write16(reg::kOutputHeight, height);
}

uint32_t CImageSensorOV7739::StartPositionSet(unsigned short x, unsigned short y) {
  return Bus().Write16(reg::kXStart, x) | Bus().Write16(reg::kYStart, y);
}

// --- OV7736 -------------------------------------------------------------------------------------

CImageSensorOV7736::CImageSensorOV7736(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorOV7739(name, parent, bus, module, ov7739::kOV7736ModeCount) {}

CImageSensorOV7736::~CImageSensorOV7736() = default;

CImageSensor* CImageSensorOV7736::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long) {
  return IsAttached(bus, name, parent, module, position);
}

CImageSensor* CImageSensorOV7736::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char) {
  if (!ExpectedIdAccepts(module, kOV7736Id)) return nullptr;
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, ov7739::kAddress, reg::kIdentity, id, sizeof id)) {
    return nullptr;
  }
  if (id[0] != ov7739::kIdentityFirst) return nullptr;
  if (id[1] == ov7739::kIdentityOV7739) {
    // An OV7739 of the OV7736 kind reads 1 at 0x501F after a reset.
    const uint8_t address[2] = {static_cast<uint8_t>(reg::kSoftwareControl >> 8),
                                static_cast<uint8_t>(reg::kSoftwareControl)};
    const uint8_t reset = ov7739::kSoftwareReset;
    (void)bus->Write(ov7739::kAddress, address, 2, &reset, 1, sensor_kit::SensorBus::kTimeout);
    Wait25Ms();
    uint8_t kind = 0;
    if (!sensor_kit::ReadIdentity(*bus, ov7739::kAddress, reg::kKindFlag, &kind, 1)) {
      return nullptr;
    }
    if (kind != 1) return nullptr;
  } else if (id[1] != ov7739::kIdentityOV7736) {
    return nullptr;
  }
  auto* driver = new CImageSensorOV7736(name, parent, bus, module);
  (void)driver->ModuleInfoGet();
  const uint8_t* otp = driver->nvmDataBuffer;
  const uint8_t flags = sensor_kit::BoardId() == kBoardWithOwnClock ? otp[10] : otp[13];
  if ((flags & 0x80) != 0) {
    const auto a = static_cast<uint16_t>(otp[14] * 128);
    const auto b = static_cast<uint16_t>(otp[15] * 128);
    driver->moduleRecord->color[0] = {.rgA = a, .bgA = b, .rgD50 = a, .bgD50 = b};
  }
  return driver;
}

uint32_t CImageSensorOV7736::IDGet() const { return 0x7736; }

uint32_t CImageSensorOV7736::InitSettingsSet(unsigned int settings) {
  (void)Bus().Write8(reg::kSoftwareControl, ov7739::kSoftwareReset);
  Wait25Ms();
  if (settings != 0) return 0;
  const unsigned short* pairs = sensor_kit::BoardId() == kBoardWithOwnClock
                                    ? ov7739::kOV7736SettingsBoard7
                                    : ov7739::kOV7736Settings;
  const sensor_kit::SensorBus bus = Bus();
  for (size_t i = 0; i < std::size(ov7739::kOV7736Settings) / 2; ++i) {
    (void)bus.Write8(pairs[2 * i], static_cast<uint8_t>(pairs[2 * i + 1]));
  }
  return 0;
}

uint32_t CImageSensorOV7736::ConfigSet(unsigned long config) {
  if (config != 0) return 1;
  TakeMode(ov7739::kOV7736Configs[0], 0);
  const uint32_t result = InitSettingsSet(0);
  (void)OutputSizeSet(656, 488);
  return result;
}

uint32_t CImageSensorOV7736::StreamingStart() {
  WriteRows(Bus(), kStreamOV7736);
  streaming = 1;
  return 0;
}
