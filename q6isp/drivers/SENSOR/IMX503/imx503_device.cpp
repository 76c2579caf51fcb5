// IMX503: the probe and rail order, construction, modes and register programming (two preambles
// for every module, the YB or UW set by chip sub-version, the debug override list last), the
// read-out window with its quiet-time bursts, the flash output, the extra test patterns and the
// debug functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX503/imx503_device";
constexpr uint16_t kTransmitterSetting = 0x0202;
constexpr uint16_t kOffsetRegister = 0x0176;
constexpr uint16_t kSoftwareResetMode = 4;  ///< 0x0103 after the preambles.
constexpr size_t kOverrideEntryBytes = 12;  ///< {u32 register, u32 value, u32 unused}.
constexpr ePowerOutputSrc kBinningOutput = static_cast<ePowerOutputSrc>(3);

void SetGpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

uint8_t Effective(uint8_t byte) { return byte == 0xFF ? 1 : byte; }

}  // namespace

// Probe and power.

CImageSensor* CImageSensorIMX503::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long position) {
  sPowerRailInfo rails;
  std::memset(&rails, 0xFF, sizeof rails);
  if (CPowerSupply* power = CPowerSupply::instance) {
    void* list = nullptr;
    if (power->GetPowerRail(position, static_cast<ePowerRail>(0), &list) != 0) {
      power->PowerRailMapping(list, &rails);
      PowerOnSequence(&rails);
    }
  }
  KS_delay(0, 100);
  uint8_t id[2] = {};
  if (imx343::bus::Read(bus, imx503::kAddress, imx343::reg::kIdentity, id, 2) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  CLogger::Print("IMX503::%s : SensorID(at 0000): %02x%02x  LINE:%d\n", "IsAttached",
                 unsigned{id[0]}, unsigned{id[1]}, __LINE__);
  bool take = false;
  if (id[0] == imx503::kIdentityHigh && id[1] == imx503::kIdentityLow) {
    take = NVMDataAccessible(imx503::kAddress, bus);
  } else if (id[0] == 0 && id[1] == 0) {
    // An identity not yet readable: a chip that keeps its scratch register is one.
    uint8_t scratch = 0;
    (void)imx343::bus::WriteByte(bus, imx503::kAddress, imx503::reg::kScratch, 1);
    (void)imx343::bus::Read(bus, imx503::kAddress, imx503::reg::kScratch, &scratch, 1);
    if (scratch == 1 && NVMDataAccessible(imx503::kAddress, bus)) {
      (void)imx343::bus::WriteByte(bus, imx503::kAddress, imx503::reg::kScratch, 0);
      take = true;
    }
  }
  if (!take) return nullptr;
  auto* driver = new CImageSensorIMX503(name, parent, bus, module);
  CLogger::Print("IMX503::%s OK %p LINE:%d\n", "IsAttached", static_cast<void*>(driver), __LINE__);
  driver->CImageSensor::PowerDeviceIdSet(position);
  driver->PowerRailUpdate(&rails);
  return driver;
}

void CImageSensorIMX503::PowerOnSequence(const sPowerRailInfo* info) {
  for (const uint16_t gpio : {info->aux1Gpio, info->dvddGpio, info->avdd1Gpio, info->avdd2Gpio}) {
    SetGpio(gpio, true);
  }
  ISP_delay(0, 2);
  SetGpio(info->clockGpio, true);
  SetGpio(info->shutdownGpio, true);
  ISP_delay(0, 2);
}

void CImageSensorIMX503::PowerOffSequence(const sPowerRailInfo* info) {
  CImageSensorIMX403::PowerOffSequence(info);
}

void CImageSensorIMX503::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorIMX503::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

CImageSensorIMX503::CImageSensorIMX503(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX403(name, parent, bus, module) {
  maxCoarseLines = kMaxCoarseLines;
  alignmentMask = kAlignmentMask;
  exposureMargin = kMargin;
  testPatternCount = imx503::kModes;  // The count word that NumTestPatternsGet answers.
  address = imx503::kAddress;
  totalH = 4224;
  totalV = 3176;
  infoConfigWord = 18;
  streaming = 0;
  sifrSkipState = 0;
  syncDelay = 0;
  linkFrequencyOverride = 0;
  nvmSize = imx503::kNvmBytes;
  nvm = new uint8_t[nvmSize]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min<uint32_t>(nvmSize, module->nvmImageBytes));
  }
  NVMDataSet(nvm, nvmSize);
  delete[] registerSnapshot;
  registerSnapshot = new uint16_t[kRegisterValues]{};
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
  splitPDConfig = sSensorSplitPDConfig{.capable = 1,
                                       .pixelFormat = 0,
                                       .patternValue = 1,
                                       .xEnd = 4223,
                                       .yEnd = 3175,
                                       .secondScaling = 2,
                                       .hScaling = 2,
                                       .packetSize = 384};
  splitPDLineLength = 6656;
  splitPDConfig.capacity = GetSplitPDSize(3, false);
  CLogger::Print("%s splitPD cap %d\n", NameGet(), static_cast<int>(splitPDConfig.capacity));
  streamInfo.entries[0].enabled = 1;
  constantWords[0] = 0x0B00;
  constantWords[1] = 0x0101;
  lpdpTransmitterLevel = 0x0200;
  lpdpTransmitter525 = kTransmitterUnset;
  lpdpTransmitter550 = kTransmitterUnset;
  overrideList = nullptr;
  overrideCount = 0;
  generation = 2;
  lpdpLinkList = imx403::kLpdpLinkList;
  lpdpLinkCount = imx403::kLpdpLinkPairs;
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::BU_IMX503_1x1HVD);
  logClockLine = false;
  syncFrameModeRegister = imx503::reg::kSyncFrameMode;
  syncTriggerRegister = imx503::reg::kSyncTrigger;
  agileArrays = {.codes = {imx503::IMX503_ALPDP_Freq, imx503::IMX503_ALPDP_Freq2},
                 .lengths = {imx503::kArrayCodes, imx503::kArrayCodes}};
}

CImageSensorIMX503::~CImageSensorIMX503() { delete[] overrideList; }

uint32_t CImageSensorIMX503::IDGet() const { return imx503::kChipId; }

// Modes.

const sCImageSensorConfig* CImageSensorIMX503::ConfigTable(unsigned long) const {
  return imx503::IMX503_Configs;
}

const imx343::ReadoutWindow* CImageSensorIMX503::ReadoutWindowTable() const {
  return imx503::kReadoutWindows;
}

const sCImageSensorConfig* CImageSensorIMX503::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

uint32_t CImageSensorIMX503::FineIntegrationGet(unsigned int mode) const {
  return mode < imx503::kModes ? imx503::kFineIntegration[mode] : 0;
}

uint32_t CImageSensorIMX503::coarseIntLinesMinGet(unsigned int) const { return 4; }

uint32_t CImageSensorIMX503::CurrAgileFreqArraySet(unsigned long array, unsigned int* list,
                                                   unsigned int count) {
  const uint32_t result = CImageSensorIMX403::CurrAgileFreqArraySet(array, list, count);
  arrayLength = imx503::kArrayCodes;
  return result;
}

void CImageSensorIMX503::ConfigUpdate(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  currentConfig = static_cast<int16_t>(mode);
  totalH = static_cast<uint16_t>(record->lineLength);
  mainClock = record->pixelClock;
  totalV = record->frameLength;
  lineTime = static_cast<float>(record->lineLength) * 1'000'000.0F /
             static_cast<float>(record->pixelClock);
  (void)CurrAgileFreqArraySet(mode == imx503::kArray1Mode ? 1 : 0, nullptr, 0);
  strobeClock = StrobeClockOf(record->masterClock);
  ForgetGainCodes();
  lastSecondStart = -1;
  lastSecondEnd = -1;
  const uint32_t sifr = IsSifrOnGet(mode);
  sifrSkipValue = static_cast<int32_t>(sifr);
  sifrSkipState = sifr != 0 ? 1 : 0;
  StreamEntry& main = streamInfo.entries[0];
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  SplitPDModeUpdate(static_cast<unsigned int>(mode));
  if (!NoSplitPD(static_cast<unsigned int>(mode))) {
    SplitPDLineLenSet(static_cast<unsigned int>(mode));
    CLogger::Print("%s ConfigUpdate %zu SPD %d x %d, %d\n", NameGet(), static_cast<size_t>(mode),
                   int{record->width}, int{record->height}, static_cast<int>(splitPDDataSize));
  }
}

uint32_t CImageSensorIMX503::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return 1;
  ConfigUpdate(mode);
  (void)InitSettingsSet(record->settingsIndex);
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  (void)OutputSizeSet(record->width, record->height);
  SifrSkipRatioSet(static_cast<unsigned int>(sifrSkipValue));
  FlashHiPeriod1Line();
  MultiDeviceSyncConfig();
  return 0;
}

void CImageSensorIMX503::MultiDeviceSyncConfig() { CImageSensorIMX403::MultiDeviceSyncConfig(); }

uint32_t CImageSensorIMX503::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  lpdpTransmitterLevel = kTransmitterSetting;
  sendSensorConfig(imx503::kPreambleA.count, imx503::kPreambleA.pairs);
  sendSensorConfig(imx503::kPreambleB.count, imx503::kPreambleB.pairs);
  (void)RegOneByteUpdate(imx343::reg::kSoftwareReset, kSoftwareResetMode);
  (void)RegOneByteUpdate(imx503::reg::kPatternEnable, 0x01);
  const bool yb = chipSubVersion == 0;
  const sSensorRegCfgSet* set = yb ? _sSensorRegCfgIMX503_YB_Ptrs : _sSensorRegCfgIMX503_UW_Ptrs;
  const sSensorRegCfgVersion v = RegCfgVersionOf(yb ? IMX503_YB_VERSION : IMX503_UW_VERSION);
  CLogger::Print(yb ? "IMX%x YB Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"
                    : "IMX%x UW Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
                 IDGet(), unsigned{SensorCode()}, v.major, v.minor, v.patch,
                 static_cast<int>(mode));
  const sSensorRegCfgSet& common = set[imx503::kCommonEntry];
  sendSensorConfig(common.count, common.pairs);
  if (mode < imx503::kSetEntries) {
    sendSensorConfig(set[mode].count, set[mode].pairs);
  } else {
    VRN_ERROR("%s: no register list for mode %u\n", NameGet(), mode);
  }
  // Split phase detection starts off, and its luminance settings go out again at the next enable.
  (void)SplitPDEnable(false);
  splitPDConfig.lastXStart = splitPDConfig.lastYStart = UINT32_MAX;
  splitPDConfig.lastXEnd = splitPDConfig.lastYEnd = UINT32_MAX;
  if (const sCImageSensorConfig* record = ModeRecord(mode)) {
    splitPDDataSize =
        SplitPDCfgUpdate(mode, 0, 0, record->width, uint32_t{record->height} >> sifrSkipState);
  }
  const auto level = static_cast<uint8_t>(lpdpTransmitterLevel);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter551, level);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter552, level);
  if (CPowerSupply* power = CPowerSupply::instance) {
    const sCImageSensorConfig& m = Mode();
    (void)power->MiscOutputSet(kBinningOutput, 0.0F, m.hBinning != 0 || m.vBinning != 0 ? 1 : 0, 0);
  }
  (void)RegOneWordUpdate(imx343::reg::kLpdpFrequencyUpdate,
                         static_cast<uint16_t>(Effective(lpdpTransmitter525) * 0x0101));
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, Effective(lpdpTransmitter550));
  if (lpdpTransmitter550 != 0) {
    uint16_t code = static_cast<uint16_t>(linkFrequencyOverride);
    if (code == 0 && linkIndex >= 0 && linkIndex < static_cast<int>(imx503::kArrayCodes)) {
      code = imx503::IMX503_ALPDP_Freq[linkIndex];
    }
    (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, code);
  }
  (void)RegOneWordUpdate(imx503::reg::kFrameLengthWord,
                         static_cast<uint16_t>(Mode().frameLength & 0xFFFE));
  ReadBackGeometry(false);
  SetHSOutputReg(sensorHsOutputVoltage);
  if (overrideList != nullptr) sendSensorConfig(overrideCount, overrideList);
  return 0;
}

void CImageSensorIMX503::SetHSOutputReg(uint16_t mV) { CImageSensorIMX403::SetHSOutputReg(mV); }

// Streaming.

uint32_t CImageSensorIMX503::StreamingStart(unsigned int exposure, unsigned int frameLines,
                                            unsigned int gain) {
  return CImageSensorIMX403::StreamingStart(exposure, frameLines, gain);
}

uint32_t CImageSensorIMX503::StreamingStop() {
  if (SplitPDOnGet() != 0) (void)SplitPDEnable(false);
  return CImageSensorIMX403::StreamingStop();
}

// Read-out window and quiet time.

void CImageSensorIMX503::ReadOutSizeSet(bool partial, unsigned short, unsigned short,
                                        unsigned short start, unsigned short end, bool exact) {
  const sCImageSensorConfig& mode = Mode();
  Window window{};
  if (!partial) {
    window = FullWindow(mode, 0);
    if (currentConfig == 19) {
      const uint32_t rows = uint32_t{mode.height} >> IsSifrOnGet(19);
      window.end = mode.readoutY + rows - 1;
    }
    const uint32_t y = mode.readoutY;
    (void)OneWordUpdateQueue(
        kOffsetRegister,
        static_cast<uint16_t>(mode.vBinning != 0 ? (y - window.start) / 2 : y - window.start));
    readoutHeight = window.end - window.start + 1;
  } else {
    if (mode.hBinning != 0 || mode.vBinning != 0) return;
    window.start = start & 0xFFF0U;
    window.end = ((uint32_t{end} + 8) & 0x1FFF0U) | 7;
    const uint32_t cropY = ReadoutWindowTable()[currentConfig < 0 ? 0 : currentConfig].cropY;
    window.outputHeight =
        exact ? uint32_t{end} - start + 1 : window.end - window.start - 2 * cropY + 1;
  }
  if (static_cast<int32_t>(window.start) == lastSecondStart &&
      static_cast<int32_t>(window.end) == lastSecondEnd) {
    return;
  }
  (void)OneWordUpdateQueue(imx343::reg::kOutputHeight, static_cast<uint16_t>(window.outputHeight));
  const auto s = static_cast<uint16_t>(window.start);
  const auto e = static_cast<uint16_t>(window.end);
  const uint8_t burst[8] = {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s),
                            static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e),
                            static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s),
                            static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e)};
  const uint16_t at = partial ? imx343::reg::kSecondYStart : imx343::reg::kReadoutYStart;
  const uint8_t sub[2] = {static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)};
  EventLog(kEvtI2CWrite, at, uint32_t{s} << 16 | e);
  (void)busController->EnqueueWrite(address, sub, 2, partial ? burst + 4 : burst, partial ? 4 : 8,
                                    kTimeout);
  (void)TriggerKind(0);
  lastSecondStart = static_cast<int32_t>(window.start);
  lastSecondEnd = static_cast<int32_t>(window.end);
  secondWindowHeight = window.end - window.start + 1;
  (void)ComputeQuietTime(secondWindowHeight, exact);
  (void)TriggerKind(0);
}

void CImageSensorIMX503::QuietBurst(uint16_t reg, uint32_t first, uint32_t second) {
  const uint8_t burst[7] = {static_cast<uint8_t>(first >> 16),  static_cast<uint8_t>(first >> 8),
                            static_cast<uint8_t>(first),        0,
                            static_cast<uint8_t>(second >> 16), static_cast<uint8_t>(second >> 8),
                            static_cast<uint8_t>(second)};
  const uint8_t sub[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  EventLog(kEvtI2CWrite, reg, first & 0xFF'FFFF);
  EventLog(kEvtI2CWrite, reg + 4U, second & 0xFF'FFFF);
  (void)busController->EnqueueWrite(address, sub, 2, burst, sizeof burst, kTimeout);
  (void)TriggerKind(0);
}

void CImageSensorIMX503::SendQuietTimes(uint32_t lines) {
  if (busController->IsDummy()) return;
  unsigned int binning = 0;
  BinningModeSupportGet(static_cast<unsigned int>(currentConfig < 0 ? 0 : currentConfig), &binning);
  const int64_t l = lines;
  const int64_t d = int64_t{readoutHeight} - l;
  const bool binned = binning != 0;
  const int64_t s1 = d < 402 ? 4 : (binned ? d / 4 : d / 2 + 8);
  const int64_t e0 = binned ? 204 : 212;
  const int64_t base = binned ? 176 : 256;
  const double half = static_cast<double>(d) / 2.0;
  const double v = binned ? (half + static_cast<double>(l)) / 2.0 : half + static_cast<double>(l);
  const bool sifr =
      IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipState != 0;
  const auto u24 = [](int64_t value) { return static_cast<uint32_t>(value) & 0xFF'FFFF; };
  if (!sifr) {
    QuietBurst(imx403::reg::kQuietStart1, 4, u24(e0));
    QuietBurst(imx403::reg::kQuietStart2, u24(s1), u24(base + std::llround(v)));
  } else {
    const int64_t o = sifrFrameLength;
    QuietBurst(imx403::reg::kQuietStart3, u24(o + 4), u24(o + e0));
    QuietBurst(imx403::reg::kQuietStart4, u24(o + s1), u24(o + 256 + l + d / 2));
  }
}

uint32_t CImageSensorIMX503::ComputeQuietTime(unsigned int lines, bool) {
  SendQuietTimes(lines);
  return 0;
}

void CImageSensorIMX503::UpdateSifrQuietTime() { SendQuietTimes(secondWindowHeight); }

// Flash output.

void CImageSensorIMX503::FlashOutRequest(bool on) {
  // Without a mode there is no frame to time the strobe in: nothing is written.
  if (!(lineTime > 0.0F)) return;
  if (on) {
    (void)TripleBytesUpdateQueue(imx503::reg::kFlashDelay, 0);
    const double high = static_cast<double>(totalV) * 1.2 *
                        static_cast<double>(CStrobeDriver::strobe_hi_period_frames);
    (void)TripleBytesUpdateQueue(imx503::reg::kFlashHigh, base::SaturateCast<uint32_t>(high));
  }
  (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, on ? 1 : 0);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeEnable, on ? 1 : 0);
  (void)SendNow();
}

void CImageSensorIMX503::FlashOutPulseConfig(float delay, float width) {
  if (!(lineTime > 0.0F)) return;
  const uint32_t widthLines =
      std::max(base::SaturateCast<uint32_t>(width / lineTime) & ~3U, uint32_t{4});
  (void)TripleBytesUpdateQueue(imx503::reg::kFlashWidth, widthLines);
  const uint32_t delayLines = base::SaturateCast<uint32_t>(delay / lineTime);
  if (delayLines >= totalV) {
    VRN_ERROR("%s: Delay time too long %d > %d", NameGet(), static_cast<int>(delayLines),
              static_cast<int>(totalV));
  }
  (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, 0x01);
  (void)TripleBytesUpdateQueue(imx503::reg::kFlashDelay, delayLines & 0x3F'FFFC);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeEnable, 0x01);
  (void)SendNow();
}

// Test patterns 10 and above: the chip's own generator, all immediate word writes.

namespace {
constexpr uint16_t kPatternMode = 0x0628, kPatternSecond = 0x063C;
constexpr uint16_t kPatternLevels = 0x062A, kPatternSecondLevels = 0x063E;  ///< Four words each.
constexpr uint16_t kClipA = 0x0664, kClipB = 0x0668;
constexpr uint16_t kTen[] = {0x0628, 0x00, 0x0629, 0x01, 0x062A, 0x01, 0x062B, 0x20, 0x062C, 0x01,
                             0x062D, 0x20, 0x062E, 0x01, 0x062F, 0x20, 0x0630, 0x01, 0x0631, 0x20,
                             0x063C, 0x00, 0x063D, 0x01, 0x063E, 0x01, 0x063F, 0x00, 0x0640, 0x01,
                             0x0641, 0x00, 0x0642, 0x01, 0x0643, 0x00, 0x0644, 0x01, 0x0645, 0x00};
}  // namespace

void CImageSensorIMX503::TestPatternSet(unsigned int pattern, bool on) {
  if (pattern < 10) {
    CImageSensorIMX343::TestPatternSet(pattern, on);
    return;
  }
  currentTestPattern = pattern;
  if (!on) {
    (void)RegOneWordUpdate(kPatternMode, 0);
    (void)RegOneWordUpdate(kPatternSecond, 0);
    (void)RegOneByteUpdate(imx503::reg::kPatternEnable, 1);
    (void)RegOneWordUpdate(kClipA, 0x0200);
    EventLog(kEvtI2CWrite, kClipB, 0x0200);
    (void)busController->Write(address, kClipB, static_cast<unsigned short>(0x0200), kTimeout);
    return;
  }
  (void)RegOneByteUpdate(imx503::reg::kPatternEnable, 0);
  (void)RegOneWordUpdate(kClipA, 0x03FF);
  (void)RegOneWordUpdate(kClipB, 0x03FF);
  const auto levels = [this](uint16_t first, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    const uint16_t values[4] = {a, b, c, d};
    for (uint16_t i = 0; i < 4; ++i) (void)RegOneWordUpdate(first + 2 * i, values[i]);
  };
  switch (pattern) {
    case 10:
      sendSensorConfig(std::size(kTen) / 2, kTen);
      (void)RegOneByteUpdate(imx503::reg::kPatternEnable, 1);
      break;
    case 11:
      (void)RegOneWordUpdate(kPatternMode, 2);
      (void)RegOneWordUpdate(kPatternSecond, 2);
      break;
    case 12:
      levels(kPatternLevels, 0x200, 0x200, 0x200, 0x200);
      (void)RegOneWordUpdate(kPatternMode, 1);
      levels(kPatternSecondLevels, 0x200, 0x200, 0x200, 0x200);
      (void)RegOneWordUpdate(kPatternSecond, 1);
      break;
    case 13:
      levels(kPatternLevels, 0x3FF, 0, 0, 0);
      (void)RegOneWordUpdate(kPatternMode, 1);
      levels(kPatternSecondLevels, 0x3FF, 0, 0, 0);
      (void)RegOneWordUpdate(kPatternSecond, 1);
      break;
    case 14:
      levels(kPatternLevels, 0, 0x3FF, 0, 0x3FF);
      (void)RegOneWordUpdate(kPatternMode, 1);
      levels(kPatternSecondLevels, 0, 0x3FF, 0, 0x3FF);
      (void)RegOneWordUpdate(kPatternSecond, 1);
      break;
    case 15:
      levels(kPatternLevels, 0, 0, 0x3FF, 0);
      (void)RegOneWordUpdate(kPatternMode, 1);
      levels(kPatternSecondLevels, 0, 0, 0x3FF, 0);
      (void)RegOneWordUpdate(kPatternSecond, 1);
      break;
    case 16:
      (void)RegOneWordUpdate(kPatternMode, 0x100);
      (void)RegOneWordUpdate(kPatternSecond, 0x100);
      break;
    default:
      break;
  }
}

// Debug functions.

uint64_t CImageSensorIMX503::SpecialFn(uint64_t code, uint64_t a, uint64_t b, uint64_t c) {
  if (code == kSplitPDReportCode) {
    (void)GetSplitPDSize(static_cast<unsigned int>(a), true);
    return 0;
  }
  if (code != kOverrideCode) return CImageSensorIMX403::SpecialFn(code, a, b, c);
  // The list is host memory: [a, b) is resolved whole, entries are copied out of it once, and at
  // most the entries that fit in it are read.
  const int64_t bytes = b > a ? static_cast<int64_t>(b - a) : 0;
  const auto list =
      a != 0 && bytes > 0
          ? hal::Resolve(hal::Address(a), static_cast<uint64_t>(bytes), hal::Access::kRead)
          : std::nullopt;
  if (!list) {
    VRN_ERROR("invalid override data! %llx %d\n", static_cast<unsigned long long>(a),
              static_cast<int>(b - a));
    return 0;
  }
  const size_t entries = static_cast<size_t>(bytes) / kOverrideEntryBytes;
  delete[] overrideList;
  overrideList = new (std::nothrow) uint16_t[2 * entries + 2]{};
  overrideCount = 0;
  for (size_t i = 0; i < entries && overrideList != nullptr; ++i) {
    uint32_t words[2] = {};
    std::memcpy(words, list->data() + i * kOverrideEntryBytes, sizeof words);
    if (words[0] == 0) break;
    overrideList[2 * overrideCount] = static_cast<uint16_t>(words[0]);
    overrideList[2 * overrideCount + 1] = static_cast<uint16_t>(words[1]);
    ++overrideCount;
  }
  CLogger::Print("IMX503 overwrite cmds [%d]\n", static_cast<int>(overrideCount));
  return 0;
}
