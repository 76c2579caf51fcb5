// The IMX414's construction, modes and initialisation.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX414/imx414_settings.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414";

namespace reg = imx414::reg;
constexpr uint64_t kTickNs = 1'000'000;  ///< The kernel tick: 1 ms.
constexpr uint64_t kPairNs = 25'000;     ///< What the chip needs a register pair.
constexpr uint16_t kLineLength = 3856;
constexpr uint32_t kMasterClock = 0x0100'041E;

constexpr sCImageSensorConfig Mode(uint16_t width, uint16_t height, uint8_t binning,
                                   uint16_t maxRate, uint32_t frameLength, uint16_t x, uint16_t y,
                                   uint32_t settings) {
  return {.sensorId = imx414::kChipNumber,
          .width = width,
          .height = height,
          .hBinning = binning,
          .vBinning = binning,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = 256,
          .lineLength = kLineLength,
          .frameLength = frameLength,
          .pixelClock = CImageSensorIMX414::kPixelClock,
          .settingsIndex = settings,
          .blackLevel = 64,
          .secondModeWord = 5,
          .modeFlags = 1,
          .readoutX = x,
          .readoutY = y,
          .masterClock = kMasterClock,
          .pixelFormat = kFEPixelFormatRaw10};
}

constexpr sCImageSensorConfig kModes[CImageSensorIMX414::kModeCount] = {
    Mode(3392, 2324, 0, 7672, 7094, 80, 60, 0),   Mode(3392, 1908, 0, 7672, 7094, 80, 268, 1),
    Mode(1696, 956, 1, 15344, 3548, 80, 264, 2),  Mode(3392, 2324, 0, 15349, 7094, 80, 60, 3),
    Mode(3392, 4640, 0, 7672, 7094, 80, 60, 4),   Mode(3392, 3816, 0, 7672, 7094, 80, 260, 5),
    Mode(1696, 1920, 1, 15344, 3548, 80, 260, 6), Mode(1776, 1220, 1, 15344, 3548, 0, 0, 7),
    Mode(3552, 2440, 0, 7672, 7094, 0, 0, 8),     Mode(3392, 1908, 0, 15344, 3548, 80, 268, 9)};

/// For modules whose lens-shading version is below 6.
constexpr sCImageSensorConfig kOlderModuleModes[CImageSensorIMX414::kModeCount] = {
    Mode(3392, 2324, 0, 7672, 7094, 0, 0, 0),     Mode(3392, 1908, 0, 7672, 7094, 0, 208, 1),
    Mode(1696, 956, 1, 15344, 3548, 80, 264, 2),  Mode(3392, 2324, 0, 15349, 7094, 0, 0, 3),
    Mode(3392, 4640, 0, 7672, 7094, 0, 0, 4),     Mode(3392, 1908, 0, 7672, 7094, 0, 208, 5),
    Mode(1696, 1920, 1, 15344, 3548, 80, 260, 6), Mode(1776, 1220, 1, 15344, 3548, 0, 0, 7),
    Mode(3552, 2440, 0, 7672, 7094, 0, 0, 8),     Mode(3392, 1908, 0, 15344, 3548, 0, 208, 1)};

/// Window x start, x end, y start, y end and digital crop x, y of each mode.
constexpr CImageSensorIMX414::ReadoutWindow kReadoutWindows[CImageSensorIMX414::kModeCount] = {
    {80, 3471, 60, 2383, 0, 0},  {80, 3471, 268, 2175, 0, 0}, {80, 3471, 264, 2175, 0, 0},
    {80, 3471, 60, 2383, 0, 0},  {80, 3471, 60, 2379, 0, 0},  {80, 3471, 260, 2179, 0, 0},
    {80, 3471, 260, 2179, 0, 0}, {0, 3551, 0, 2439, 0, 0},    {0, 3551, 0, 2339, 0, 0},
    {80, 3471, 268, 2175, 0, 0}};

}  // namespace

const sCImageSensorConfig* CImageSensorIMX414::OlderModuleModes() { return kOlderModuleModes; }

const CImageSensorIMX414::ReadoutWindow& CImageSensorIMX414::ReadoutWindowOf(
    unsigned long config) const {
  return kReadoutWindows[config];
}

CImageSensorIMX414::CImageSensorIMX414(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX414(name, parent, bus, module, imx4x4::kImx414Link, kModes, kModeCount) {}

CImageSensorIMX414::CImageSensorIMX414(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module,
                                       const imx4x4::LinkVariant& variant,
                                       const sCImageSensorConfig* modes, unsigned count)
    : CImageSensor(name, parent, hal::Window(), bus, imx414::kAddress, module, false),
      port(bus, imx414::kAddress),
      link(variant, port, this),
      modeTable(modes),
      modeCount(count) {
  totalH = 3392;
  totalV = 2324;
  addressByte = imx414::kAddress;
  exposureMargin = kMargin;
  currentConfig = 0;
  pixelFrequency = {.count = 1, .selected = 0};
  chargePump = {.count = 3, .selected = 2};
  mipi = {.count = 5, .selected = 0};
  inputClock = kInputClock;
  testPatternCount = kTestPatterns;
  nvm = new uint8_t[kNvmBufferBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min(module->nvmImageBytes, kNvmBufferBytes));
  }
  bootLock = CResourcePool::instance != nullptr ? CResourcePool::instance->Acquire() : 0;
  if (bootLock != 0) KS_defres(static_cast<RESOURCE>(bootLock), 1);
}

CImageSensorIMX414::~CImageSensorIMX414() {
  delete[] nvm;
  if (bootLock != 0) (void)CResourcePool::instance->Return(bootLock);
}

uint32_t CImageSensorIMX414::NVMDataSizeGet() { return kNvmBufferBytes; }
uint8_t* CImageSensorIMX414::NVMDataBufferGet() { return nvm; }

void CImageSensorIMX414::WaitNs(uint64_t ns) const {
  KS_delay(0, static_cast<TICKS>(ns / kTickNs));
}

void CImageSensorIMX414::sendInit(const unsigned short* table, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) {
    (void)port.Queue(table[2 * i], table[2 * i + 1] & 0xFF);
    (void)port.Trigger(false, kI2CUpdateNoCheck);
  }
}

void CImageSensorIMX414::SensorConfigUpdate(const unsigned short* table, unsigned long count) {
  sendSensorConfig(count, table);
  WaitNs(count * kPairNs);
}

void CImageSensorIMX414::HWReset() {
  constexpr int kResetGpio = 15;
  if (CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(kResetGpio, false);
  ISP_delay(0, 2);
  CSystemConfigurator::instance->GpioSet(kResetGpio, true);
  ISP_delay(0, 60);
}

uint32_t CImageSensorIMX414::Reset() {
  CLogger::Print("IMX414 ES1: %s\n", "Reset");
  HWReset();
  sendInit(imx414_settings::_IMX414_PatchBuff, imx414_settings::kResetPairs);
  ISP_delay(0, 25);
  streaming = 0;
  const sSensorBootSection tables[] = {{imx4x4::tables::_IMX414_Link_Training_3, 10},
                                       {imx4x4::tables::_IMX414_ZJ_RGB_54G_LPDP_HVS_INI_0, 2}};
  link.TablesSet(tables);
  return 0;
}

void CImageSensorIMX414::SecureLinkTablesSet() {
  // The secure boot's copies are the same pairs.
  const sSensorBootSection tables[] = {{imx4x4::tables::_IMX414_Link_Training_3, 10},
                                       {imx4x4::tables::_IMX414_ZJ_RGB_54G_LPDP_HVS_INI_0, 2}};
  link.TablesSet(tables);
}

uint16_t CImageSensorIMX414::ConfigurationNumber() const {
  return static_cast<uint16_t>(nvm[nvmMap[4]] << 8 | nvm[nvmMap[5]]);
}

uint32_t CImageSensorIMX414::LinkSettingsWrite() {
  if (hsOutputLevel != 0xFFFF) (void)link.HsOutputSet(hsOutputLevel);
  return link.InitialisationWrite();
}

uint32_t CImageSensorIMX414::InitSettingsSet(unsigned int settings) {
  (void)Reset();
  CLogger::Print("WF ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", ConfigurationNumber(),
                 0, 1, 4, settings);
  if (settings < imx414_settings::kIndices) {
    sendSensorConfig(imx414_settings::kEs1Pairs, imx414_settings::kEs1Init[settings]);
    sifrFlag = settings >= 4 && settings <= 6;
  }
  return LinkSettingsWrite();
}

const sCImageSensorConfig* CImageSensorIMX414::Mode(unsigned long config) const {
  return config < modeCount ? &modeTable[config] : nullptr;
}

const sCImageSensorConfig* CImageSensorIMX414::ConfigGet(unsigned long config) const {
  return Mode(config);
}

void CImageSensorIMX414::ConfigUpdate(unsigned long config) {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr) return;
  totalH = static_cast<uint16_t>(mode->lineLength);
  totalV = mode->frameLength;
  mainClock = mode->pixelClock;
  currentConfig = static_cast<int16_t>(config);
  cachedGain = -1;
  cachedSecondGain = -1;
  const uint32_t spec = mode->masterClock;
  const uint32_t select = spec >> 24;
  const uint64_t source = select == 1 || select == 2 ? 1'056'000'000 : 1'600'000'000;
  const uint32_t dividerA = spec >> 8 & 0xFF;
  const uint32_t dividerB = spec & 0xFF;
  inputClock =
      dividerA == 0 || dividerB == 0 ? 0 : static_cast<uint32_t>(source / dividerA / dividerB);
  lineTime = static_cast<float>(mode->lineLength) * 1e6F / static_cast<float>(mode->pixelClock);
  sifrRatio = static_cast<int32_t>(IsSifrOnGet(config));
  sifrFlag = sifrRatio != 0;
}

uint32_t CImageSensorIMX414::ConfigSet(unsigned long config) {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr) return 1;
  ConfigUpdate(config);
  (void)InitSettingsSet(mode->settingsIndex);
  (void)OutputSizeSet(mode->width, mode->height);
  SifrSkipRatioSet(static_cast<unsigned>(sifrRatio));
  return 0;
}

uint32_t CImageSensorIMX414::OutputSizeSet(unsigned short width, unsigned short height) {
  const bool sifr = currentConfig >= 0 && IsSifrOnGet(static_cast<unsigned long>(currentConfig));
  const unsigned short h = sifr ? height / 2 : height;
  (void)port.Write(reg::kOutputWidth, width, 2);
  return port.Write(reg::kOutputHeight, h, 2);
}

uint32_t CImageSensorIMX414::StartPositionSet(unsigned short x, unsigned short y) {
  (void)port.Write(reg::kStartX, x, 2);
  return port.Write(reg::kStartY, y, 2);
}

void CImageSensorIMX414::ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region) {
  if (!IsSifrOnGet(config)) {
    CImageSensor::ImageDataRegionGet(config, region);
    return;
  }
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr || region == nullptr) return;
  *region = {
      .x = 0, .y = 0, .width = mode->width, .height = static_cast<uint16_t>(mode->height / 2)};
}

void CImageSensorIMX414::ThumbnailGet(unsigned int config, unsigned int* width,
                                      unsigned int* height, unsigned long* x, unsigned long* y) {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr) return;
  if (width != nullptr) *width = mode->width / thumbnailDivisors[0];
  if (height != nullptr) *height = mode->height / thumbnailDivisors[1];
  if (x != nullptr) *x = thumbnailDivisors[0];
  if (y != nullptr) *y = thumbnailDivisors[1];
}

uint32_t CImageSensorIMX414::NonImageDataMaxSizeGet(unsigned int config) const {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr || !IsSifrOnGet(config)) return 0;
  return ((mode->width / 8U) & ~1U) * ((mode->height / 8U) & ~1U) * 2;
}

void CImageSensorIMX414::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  if (currentConfig < 0 || currentConfig >= static_cast<int>(modeCount)) {
    VRN_ERROR("Sensor readout info not available (confg = %d)!", currentConfig);
    *x = 0;
    *y = 0;
    return;
  }
  const ReadoutWindow& window = ReadoutWindowOf(static_cast<unsigned long>(currentConfig));
  *x = window.cropX;
  *y = window.cropY;
}

uint32_t CImageSensorIMX414::InverseBinningGainFactorSet(unsigned short factor) {
  if (factor == 256) {
    inverseBinningGainFactor = 256;
    inverseBinningGainFlag = 1;
  } else if (factor == 64) {
    inverseBinningGainFactor = 1024;
    inverseBinningGainFlag = 2;
  } else {
    inverseBinningGainFlag = 1;
  }
  return 0;
}

void CImageSensorIMX414::SifrSkipRatioSet(unsigned int ratio) {
  sifrRatio = static_cast<int32_t>(ratio);
  sifrFlag = ratio != 0;
}

uint32_t CImageSensorIMX414::SIFRRatioGet() { return sifrFlag ? ratioWords[1] : 256; }

uint32_t CImageSensorIMX414::FrameSizeQuery(unsigned int lines, bool up) const {
  return up ? (lines + 1) & ~1U : lines & 0x7FFFE;
}

uint32_t CImageSensorIMX414::SetBinningMode(eImageSensorBinningType mode) {
  return mode == 1 || mode == 2 ? 0 : 1;
}

void CImageSensorIMX414::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  *a = false;
  *b = true;
  *type = static_cast<eSensorType>(0);
  *d = false;
}

void CImageSensorIMX414::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  *columns = 15;
  *rows = 11;
  *size = 660;
}

uint32_t CImageSensorIMX414::IsContextSwitchRequired(eContextSwitchConfiguration from,
                                                     eContextSwitchConfiguration to,
                                                     eContextSwitchConfiguration* next) const {
  if ((from == 0 && to == 4) || (from == 4 && to == 0)) {
    *next = to;
    return static_cast<uint32_t>(currentConfig);
  }
  *next = from;
  return 0xFFFF;
}

const sCImageSensorConfig* CImageSensorIMX414::ContextSensorConfigGet(
    unsigned int config, eContextSwitchConfiguration) const {
  // No mode of this chip has a context partner: nothing to look up for any context.
  const uint32_t partner = ContextSwitchConfigGet(config);
  return partner < kModeCount ? Mode(partner) : nullptr;
}

void CImageSensorIMX414::ContextSwitch(unsigned int config) {
  // A partner of 0xFFFF is none: the switch is refused without touching the mode table.
  const uint32_t partner = ContextSwitchConfigGet(config);
  if (partner >= kModeCount) return;
}

uint32_t CImageSensorIMX414::InfoGet(sCImageSensorInfo* info) const {
  *info = {};
  info->i2cAddress = 16;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = 9;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  const sCImageSensorConfig* mode = Mode(currentConfig < 0 ? 0 : currentConfig);
  info->maxFrameDuration = 256'000'000U / mode->minFrameRate;
  info->module = *moduleRecord;
  info->driverPair[0] = 0x0178;
  info->driverPair[1] = 0x0100;
  info->sensorKind = 0;
  return 0;
}
