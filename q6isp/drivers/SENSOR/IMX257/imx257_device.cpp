// The IMX257's probe, identity and the operations that a bring-up driver answers neutrally.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX257/CImageSensorIMX257.h"
#include "q6isp/drivers/SENSOR/IMX257/wire/imx257.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kBusSpeed = 400'000;
constexpr uint16_t kHdrRatio = 512;  ///< 2.0 in 8.8.
constexpr uint32_t kChipNumberDecimal = 599;

constexpr sCImageSensorConfig Record(uint16_t width, uint16_t height) {
  return {.sensorId = imx257::kChipNumber,
          .width = width,
          .height = height,
          .hBinning = 0,
          .vBinning = 0,
          .modeBytes = {0, 1},
          .maxFrameRate = 1536,
          .minFrameRate = 256,
          .lineLength = 840,
          .frameLength = 2800,
          .pixelClock = 14'112'000,
          .settingsIndex = 0,
          .blackLevel = 16,
          .secondModeWord = 3,
          .modeFlags = 0,
          .readoutX = 0,
          .readoutY = 0,
          .masterClock = 0x12,
          .pixelFormat = kFEPixelFormatRaw10};
}

/// Record 1 is kept beside record 0 but never handed out.
constexpr sCImageSensorConfig kModes[2] = {Record(1920, 1080), Record(4032, 3024)};

}  // namespace

CImageSensor* CImageSensorIMX257::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long) {
  return IsAttached(bus, name, parent, module, position);
}

CImageSensor* CImageSensorIMX257::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char) {
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != kChipNumberDecimal) {
    return nullptr;
  }
  if (bus == nullptr) return nullptr;
  const uint8_t address[2] = {0, 0};
  uint8_t id[2] = {};
  if (bus->Read(imx257::kAddress, address, 2, id, 2, SensorRegisters::kTimeout) != 0) {
    bus->ErrorCountAdd(-1);
    return nullptr;
  }
  if ((id[0] & imx257::kIdentityHighMask) != imx257::kIdentityHigh ||
      id[1] != imx257::kIdentityLow) {
    return nullptr;
  }
  auto* sensor = new CImageSensorIMX257(name, parent, bus, module);
  CLogger::Print("CImageSensorIMX257:is attached successfully.\n");
  return sensor;
}

CImageSensorIMX257::CImageSensorIMX257(const char* name, CObject* parent,
                                       CSMBusController* controller,
                                       const sSensorModuleDeviceData* module)
    : CImageSensor(name, parent, hal::Window(), controller, imx257::kAddress, module, false) {
  CLogger::Print("CImageSensorIMX257:start of constructor.\n");
  totalH = 3760;
  totalV = 2905;
  requestedHdrRatio = kHdrRatio;
  activeHdrRatio = kHdrRatio;
  mipi.selected = 0;
  pixelFrequency.count = 1;
  testPatternCount = 1;
  auto* buffer = new uint8_t[kNvmBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(buffer, module->nvmImage,
                module->nvmImageBytes < kNvmBytes ? module->nvmImageBytes : kNvmBytes);
  }
  NVMDataSet(buffer, kNvmBytes);
  CLogger::Print("CImageSensorIMX257:end of constructor.\n");
}

CImageSensorIMX257::~CImageSensorIMX257() = default;

uint32_t CImageSensorIMX257::IDGet() const { return kChipNumberDecimal; }
uint32_t CImageSensorIMX257::InterfaceType() const { return 1; }
uint32_t CImageSensorIMX257::GetEmbDataHdrSize(unsigned int) { return 184; }
void CImageSensorIMX257::SidebandDisable(unsigned int disable) { sidebandDisable = disable; }
uint32_t CImageSensorIMX257::IsPhotoConfiguration(unsigned int) const { return 0; }
uint32_t CImageSensorIMX257::SensorAnalogGainQuery(unsigned short& gain) {
  gain = 1;
  return 1;
}
float CImageSensorIMX257::SensorTemperatureReadGet() { return 0.0F; }

const sCImageSensorConfig* CImageSensorIMX257::ConfigGet(unsigned long config) const {
  CLogger::Print("CImageSensorIMX257::config get %zu \n", static_cast<size_t>(config));
  return &kModes[0];
}

const sCImageSensorConfig* CImageSensorIMX257::ContextSensorConfigGet(
    unsigned int, eContextSwitchConfiguration) const {
  return &kModes[0];
}

uint32_t CImageSensorIMX257::InfoGet(sCImageSensorInfo* info) const {
  if (info == nullptr) return 1;
  info->i2cAddress = imx257::kAddress;
  info->i2cSpeed = kBusSpeed;
  info->driverWords[0] = 1;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  info->maxFrameDuration =
      static_cast<uint32_t>(base::DivideOrZero(256'000'000U, kModes[0].minFrameRate));
  info->module = *moduleRecord;
  info->driverPair[1] = 384;
  info->sensorKind = 0;
  return 0;
}

// Power states and streaming: the link carries everything else.

uint32_t CImageSensorIMX257::StreamingStart() {
  (void)regs.Write8(imx257::reg::kModeSelect, 1);
  ownStreaming = 1;
  return 0;
}
uint32_t CImageSensorIMX257::StreamingStop() {
  (void)regs.Write8(imx257::reg::kModeSelect, 0);
  ownStreaming = 0;
  return 0;
}
uint32_t CImageSensorIMX257::Standby(bool) {
  (void)regs.Write8(imx257::reg::kModeSelect, 0);
  ownStreaming = 0;
  return 0;
}
uint32_t CImageSensorIMX257::Reset() {
  ownStreaming = 0;
  return 0;
}
void CImageSensorIMX257::ContextSwitchStreamingSuspend() { (void)StreamingStop(); }
void CImageSensorIMX257::ContextSwitchStreamingResume() { (void)StreamingStart(); }

void CImageSensorIMX257::TestPatternSet(unsigned int, bool) {
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

// The operations that do nothing on this sensor.

uint32_t CImageSensorIMX257::ExposureUpdate(unsigned int) { return 0; }
uint32_t CImageSensorIMX257::ExposureWithTotalVUpdate(unsigned int, unsigned int) { return 0; }
uint32_t CImageSensorIMX257::AnalogGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorIMX257::DigitalGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorIMX257::TotalVSizeSet(unsigned int) { return 0; }
uint32_t CImageSensorIMX257::ConfigSet(unsigned long) { return 0; }
uint32_t CImageSensorIMX257::LatchPointLineCountGet(eImageSensorUpdateType) { return 0; }
uint32_t CImageSensorIMX257::IsContextSwitchRequired(eContextSwitchConfiguration,
                                                     eContextSwitchConfiguration,
                                                     eContextSwitchConfiguration*) const {
  return 0;
}
uint32_t CImageSensorIMX257::MipiFreqConfigSet(unsigned long) { return 0; }
uint32_t CImageSensorIMX257::MipiFreqGet(unsigned long) { return 0; }
uint32_t CImageSensorIMX257::PixFreqGet(unsigned long) { return 0; }
uint32_t CImageSensorIMX257::IsHDRConfiguration(unsigned int) { return 0; }
uint32_t CImageSensorIMX257::SetBinningMode(eImageSensorBinningType) { return 0; }
uint32_t CImageSensorIMX257::getSensorSerialNumString() { return 0; }
uint32_t CImageSensorIMX257::BLCUpdateSuspend() { return 0; }
uint32_t CImageSensorIMX257::BLCUpdateResume() { return 0; }
uint32_t CImageSensorIMX257::OisCalDataGet(q6isp::sOisCalData*) { return 0; }
int CImageSensorIMX257::CreateNewConfig(unsigned char, unsigned short, unsigned short,
                                        unsigned short, unsigned short) {
  return 0;
}
uint32_t CImageSensorIMX257::FrameRateSet(unsigned short) { return 1; }
uint32_t CImageSensorIMX257::OutputSizeSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorIMX257::StartPositionSet(unsigned short, unsigned short) { return 0; }
void CImageSensorIMX257::ConfigUpdate(unsigned long) {}
void CImageSensorIMX257::NVMDataLoadFromSensor(unsigned int, unsigned int) {}
void CImageSensorIMX257::InputClockSet(unsigned int) {}
void CImageSensorIMX257::ContextSwitch(unsigned int) {}
void CImageSensorIMX257::PerModuleLSCInfoGet(unsigned char*, unsigned char*, unsigned short*) {}
void CImageSensorIMX257::PerModuleLSCGet(unsigned char*, unsigned char*, float*, float*) {}
void CImageSensorIMX257::UpdateHdrWB(unsigned short, unsigned short) {}
uint32_t CImageSensorIMX257::HDRConfigGet(unsigned int, unsigned int, sSensorHDRInfo*) { return 0; }
void CImageSensorIMX257::HDRConfigUpdate(unsigned int) {}
void CImageSensorIMX257::BinningModeSupportGet(unsigned int, unsigned int*) {}
uint32_t CImageSensorIMX257::InitSettingsSet(unsigned int) { return 0; }
void CImageSensorIMX257::FlashOutRequest(bool) {}
uint32_t CImageSensorIMX257::ModuleInfoGet() { return 0; }
