// The IMX303's creation, identity, power states, streaming, mode selection and initialisation.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_tables.h"
#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kBusSpeed = 1'000'000;
constexpr uint16_t kThumbnail1Type = 11;
constexpr uint16_t kThumbnail2Type = 15;
constexpr uint32_t kSyncDelayDefault = 40;

/// Width and height of a stream, kept in its entry's driver bytes.
struct StreamSize {
  uint32_t width, height;
};
// The size is copied as raw bytes, so driverBytes must hold at least the eight bytes of two 32-bit
// words.
void SizeSet(CImageSensor::StreamEntry& entry, uint32_t width, uint32_t height) {
  const StreamSize size{width, height};
  std::memcpy(entry.driverBytes, &size, sizeof size);
}

/// Source / A / B of a mode's master-clock word: select 1 or 2 is the 1,056 MHz source.
uint32_t InputClockOf(uint32_t word) {
  // Bits 24 to 31 select the source, bits 8 to 15 and 0 to 7 are the two divisors, and bits 16 to
  // 23 are ignored. For 0x0100040B, 1,056 MHz / 4 / 11 gives 24 MHz.
  const uint32_t select = word >> 24;
  const uint64_t source = (select == 1 || select == 2) ? 1'056'000'000ULL : 1'600'000'000ULL;
  const uint32_t a = (word >> 8) & 0xFF;
  const uint32_t b = word & 0xFF;
  return static_cast<uint32_t>(base::DivideOrZero(base::DivideOrZero(source, a), b));
}

}  // namespace

// Builds a simulated sensor from a stored module image, with the configurator's dummy bus
// controller in place of the one passed in. It returns null unless the id matches, an image size
// is given and the configurator exists. An expected sensor id of 0 accepts this chip too.
CImageSensor* CImageSensorIMX303::IsFakeAttached(CSMBusController*, const char* name,
                                                 CObject* parent,
                                                 const sSensorModuleDeviceData* module,
                                                 unsigned char, unsigned int id) {
  if (module == nullptr || id != imx303::kChipNumber || module->nvmImageBytes == 0) return nullptr;
  if (module->expectedSensorId != 0 && module->expectedSensorId != imx303::kChipNumber) {
    return nullptr;
  }
  if (CSystemConfigurator::instance == nullptr) return nullptr;
  CSMBusController* dummy = CSystemConfigurator::instance->DummyInstanceGet();
  auto* sensor = new CImageSensorIMX303(name, parent, dummy, module, true);
  (void)sensor->ModuleInfoGet();
  return sensor;
}

CImageSensorIMX303::CImageSensorIMX303(const char* name, CObject* parent,
                                       CSMBusController* controller,
                                       const sSensorModuleDeviceData* module, bool simulated)
    : CImageSensor(name, parent, hal::Window(), controller, imx303::kAddress, module, simulated) {
  // Zero-filled, so an image shorter than the buffer leaves the remaining bytes at 0; a longer one
  // is cut at kNvmBytes below.
  nvm = new uint8_t[kNvmBytes]{};
  NVMDataSet(nvm, kNvmBytes);
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min(kNvmBytes, module->nvmImageBytes));
  }
  ois = new uint8_t[kOisBytes]{};
  aps = new uint8_t[kApsBytes]{};
  distortion = new uint8_t[kDistortionBytes]{};
  readoutRegisters = new uint16_t[kModes * kReadoutWords]{};
  // Starting timing, so that divisions by totalH have a usable line length until ConfigUpdate
  // loads a mode's values.
  totalH = 4096;
  totalV = 3072;
  exposureMargin = 14;
  requestedHdrRatio = 0x0800;
  activeHdrRatio = 0x0800;
  syncDelay = kSyncDelayDefault;
  // The streams stay off until ConfigSet enables the image and, for two-exposure modes, the
  // thumbnails in entries 1 and 2.
  for (size_t i = 0; i < 3; ++i) streamInfo.entries[i].enabled = 0;
  streamInfo.entries[1].sideBandWord = kThumbnail1Type;
  streamInfo.entries[2].sideBandWord = kThumbnail2Type;
  // The newest sensor takes over the shared pointer, which is why the destructor clears it only if
  // it still points to this object.
  instance = this;
}

CImageSensorIMX303::~CImageSensorIMX303() {
  delete[] readoutRegisters;
  delete[] ois;
  delete[] aps;
  delete[] distortion;
  if (instance == this) instance = nullptr;
  // The NVM image is the base's buffer and goes with it.
}

uint32_t CImageSensorIMX303::IDGet() const { return imx303::kChipNumber; }

// Only chip id 5 reports interface 0.
uint32_t CImageSensorIMX303::InterfaceType() const { return ChipIDGet() == 5 ? 0 : 1; }

void CImageSensorIMX303::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  if (a != nullptr) *a = true;
  if (b != nullptr) *b = true;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (d != nullptr) *d = false;
}

uint32_t CImageSensorIMX303::LatchPointLineCountGet(eImageSensorUpdateType) { return 1; }
uint32_t CImageSensorIMX303::IsHDRConfiguration(unsigned int) { return 0; }

uint32_t CImageSensorIMX303::IsPhotoConfiguration(unsigned int mode) const {
  // One bit per mode: 0xD3 is 1101 0011 in binary, so modes 0, 1, 4, 6 and 7 are photo modes. The
  // range check also keeps the shift count valid.
  constexpr uint32_t kPhotoModes = 0xD3;
  return mode < kModes ? (kPhotoModes >> mode) & 1 : 0;
}

// Writes straight away, unlike the per-frame setters, which queue their registers and then trigger
// them.
uint32_t CImageSensorIMX303::RegOneByteUpdate(uint16_t reg, uint8_t value) {
  return regs.Write8(reg, value);
}
uint32_t CImageSensorIMX303::RegOneWordUpdate(uint16_t reg, uint16_t value) {
  return regs.Write16(reg, value);
}

uint32_t CImageSensorIMX303::InfoGet(sCImageSensorInfo* info) const {
  if (info == nullptr) return 1;
  // The serial number must go into the module record before the record is copied to the caller
  // below. The method is const but does change the record it points to.
  std::memcpy(moduleRecord->serialNumber, serialNumber, sizeof serialNumber);
  info->i2cAddress = imx303::kAddress;
  info->i2cSpeed = kBusSpeed;
  info->driverWords[0] = 9;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  // currentConfig is negative while no mode is selected; mode 0 then stands in.
  const sCImageSensorConfig* mode = ConfigGet(currentConfig >= 0 ? currentConfig : 0);
  // Frame rates are in 1/256 frames per second, so this gives microseconds: 30 fps is 7680, and
  // 256,000,000 / 7680 is 33,333.
  info->maxFrameDuration =
      static_cast<uint32_t>(base::DivideOrZero(256'000'000U, mode->minFrameRate));
  info->module = *moduleRecord;
  info->driverPair[0] = 376;
  info->driverPair[1] = 312;
  info->sensorKind = 0;
  return 0;
}

// Power states and streaming.

uint32_t CImageSensorIMX303::Reset() {
  (void)regs.Write8(imx303::reg::kLinkOutput, 0);
  (void)regs.Write8(imx303::reg::kLinkEnable, 0);
  (void)regs.Write8(imx303::reg::kSoftwareReset, 1);
  // Keeps reset asserted for a while before it is released; the second wait lets the chip come out
  // of reset before the access registers are written.
  KS_delay(0, 2);
  (void)regs.Write8(imx303::reg::kSoftwareReset, 0);
  KS_delay(0, 2);
  (void)regs.Write8(imx303::reg::kAccessCode, 0x05);
  (void)regs.Write8(imx303::reg::kAccessCode, 0x0C);
  (void)regs.Write8(imx303::reg::kAccessA, 0xFF);
  (void)regs.Write8(imx303::reg::kAccessB, 0xFF);
  // Write results are dropped, so callers get 0 even if the bus failed.
  return 0;
}

uint32_t CImageSensorIMX303::Standby(bool) {
  (void)regs.Write8(imx303::reg::kStandby, 1);
  (void)regs.Write8(imx303::reg::kLinkOutput, 0);
  (void)regs.Write8(imx303::reg::kLinkEnable, 0);
  return 0;
}

// A slave returns before the mode select write, with streaming left as it was and a result of 0.
// Forgetting the gain code makes the next AnalogGainUpdate write its register even if the gain is
// the same.
uint32_t CImageSensorIMX303::StreamingStart() {
  lastGainCode = kNoGainCode;
  if (syncMode == kSyncSlave) return 0;
  (void)regs.Write8(imx303::reg::kModeSelect, 1);
  streaming = 1;
  return 0;
}

// Exposure and gain are set up before the mode select write, so they are in place when streaming
// begins. There is no slave check here, and only the gain update's result is returned.
uint32_t CImageSensorIMX303::StreamingStart(unsigned int frameLength, unsigned int exposure,
                                            unsigned int gain) {
  (void)ExposureWithTotalVUpdate(frameLength, exposure);
  // Must come before AnalogGainUpdate, which would otherwise return early when the code equals the
  // last one sent.
  lastGainCode = kNoGainCode;
  uBTColorEntry16 entry{};
  entry.channel[0] = static_cast<uint16_t>(gain);
  const uint32_t result = AnalogGainUpdate(entry);
  (void)regs.Write8(imx303::reg::kModeSelect, 1);
  streaming = 1;
  return result;
}

uint32_t CImageSensorIMX303::StreamingStop() {
  (void)regs.Write8(imx303::reg::kStandby, 1);
  (void)regs.Write8(imx303::reg::kLinkOutput, 0);
  (void)regs.Write8(imx303::reg::kLinkEnable, 0);
  // The output is already off here; the wait lets a frame in progress run out. With no current
  // mode there is no wait.
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode != nullptr) {
    // One frame and one readout: line length x (height + frame length) pixel clocks.
    const uint64_t clocks = uint64_t{totalH} * (mode->height + totalV) * 1000;
    // The factor 1000 makes the quotient milliseconds, and adding 1 covers the lost fraction. A
    // 4096-clock line and 6000 lines at 400 MHz take 61.44 ms, so the wait is 62. The product
    // passes 32 bits, hence uint64_t.
    KS_delay(0, static_cast<TICKS>(base::DivideOrZero(clocks, mainClock) + 1));
  }
  streaming = 0;
  return 0;
}

// Modes.

const sCImageSensorConfig* CImageSensorIMX303::ModeRow(unsigned long mode) const {
  // Null marks an invalid mode, and callers test for it. The row lies in a constant table picked
  // by chip revision, so the same mode number can mean different timing on ES1 and production
  // parts.
  if (!ModeValid(mode)) return nullptr;
  return IsEs1() ? &kIMX303Es1Configs[mode] : &kIMX303ProductionConfigs[mode];
}

const sCImageSensorConfig* CImageSensorIMX303::ConfigGet(unsigned long mode) const {
  return ModeRow(mode);
}

// Checked against the window table's own length, which differs from the mode check, so handle a
// null window even when ModeRow finds the mode.
const CImageSensorIMX303::ReadoutWindow* CImageSensorIMX303::WindowRow(unsigned long mode) const {
  if (mode >= ReadoutWindows()) return nullptr;
  return IsEs1() ? &kIMX303Es1Readout[mode] : &kIMX303ProductionReadout[mode];
}

uint32_t CImageSensorIMX303::ReadoutWindows() const {
  return IsEs1() ? kIMX303Es1Windows : kIMX303ProductionWindows;
}

// Mode 7 has two exposures on production parts only; ES1 has no such mode and loads another list
// for it.
bool CImageSensorIMX303::HdrMode(unsigned long mode) const {
  return mode == 4 || (mode == 7 && !IsEs1());
}

// In microseconds: 4096 clocks at 400 MHz are 10.24.
float CImageSensorIMX303::LineTimeOf(const sCImageSensorConfig& row) {
  if (row.pixelClock == 0) return 0.0F;
  return static_cast<float>(row.lineLength) * 1e6F / static_cast<float>(row.pixelClock);
}

// Changes only the driver's own state and writes no register. An invalid mode leaves the old state
// intact.
void CImageSensorIMX303::ConfigUpdate(unsigned long mode) {
  const sCImageSensorConfig* row = ModeRow(mode);
  if (row == nullptr) return;
  currentConfig = static_cast<int16_t>(mode);
  totalH = static_cast<uint16_t>(row->lineLength);
  totalV = row->frameLength;
  mainClock = row->pixelClock;
  lineTime = LineTimeOf(*row);
  // The new mode's tables overwrite the sensor's registers, so the remembered gain code and window
  // no longer hold. Without these resets, an equal gain or window would be skipped as already set.
  lastGainCode = kNoGainCode;
  lastWindowStart = kNoWindow;
  lastWindowEnd = kNoWindow;
  inputClock = InputClockOf(row->masterClock);
}

// The order matters. ConfigUpdate comes first because ThumbnailSet reads the current mode, and
// InitSettingsSet resets the chip, so size, thumbnail, strobe and sync writes must follow it. An
// invalid mode returns 1 before anything changes.
uint32_t CImageSensorIMX303::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* row = ModeRow(mode);
  if (row == nullptr) return 1;
  ConfigUpdate(mode);
  (void)InitSettingsSet(row->settingsIndex);
  (void)OutputSizeSet(row->width, row->height);
  StreamEntry& image = streamInfo.entries[0];
  SizeSet(image, row->width, row->height);
  image.enabled = 1;
  const bool twoExposures = HdrMode(mode);
  hdr = twoExposures ? 1 : 0;
  streamInfo.entries[1].enabled = twoExposures ? 1 : 0;
  streamInfo.entries[2].enabled = twoExposures ? 1 : 0;
  // Applies the stored decimations again, because the thumbnail sizes depend on the new mode's
  // width and height.
  ThumbnailSet(thumbnailX, thumbnailY);
  // Turns the line length from pixel clocks into input clocks, rounded up. 4096 clocks at 400 MHz
  // with a 24 MHz input give 245.76, so 246 is written; only the low eight bits are kept.
  const uint64_t product = uint64_t{row->lineLength} * inputClock;
  (void)regs.Write8(
      imx303::reg::kStrobeDelay,
      static_cast<uint8_t>(base::DivideRoundingUp<uint64_t>(product, row->pixelClock)));
  MultiDeviceSyncConfig();
  return 0;
}

// Initialisation.

uint32_t CImageSensorIMX303::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  // Must follow the reset, which would wipe the tables, and precede the read-back below, which
  // takes its values from them.
  SendInitialTables(mode);
  (void)MipiFreqConfigSet(agile.selected);
  (void)regs.Write16(imx303::reg::kLinkRate, _IMX303_ALPDP_Freq[agile.selected % kAgileRates]);
  ReadReadoutReferences();
  return 0;
}

void CImageSensorIMX303::SendInitialTables(unsigned int mode) {
  const auto send = [this](const sSensorRegCfgSet& set) { sendSensorConfig(set.count, set.pairs); };
  // Back to defaults first, so the line count or start set for an earlier mode does not carry
  // over.
  agileRegs = AgileRegisters{};
  if (!IsEs1()) {
    UpdateLpdpOutPatch();
    send(kIMX303ProductionCommon);
    // An index past the lists sends the common table alone.
    if (mode < kIMX303ProductionModeSets) send(kIMX303ProductionModeLists[mode]);
    if (mode == 3) {
      agileRegs.lineCount = 46;
      agileRegs.start = 0;
    }
    if (mode == 6) agileRegs.start = 0;
    return;
  }
  send(kIMX303Es1Common);
  // Mode 7 falls back to list 1 on ES1, with a log line, instead of failing.
  if (mode == 7) {
    CLogger::Print("IMX303 SIFR-S mode not supported with ES1 Revision sensors\n");
    send(kIMX303Es1ModeLists[1]);
  } else if (mode < kIMX303Es1ModeSets) {
    send(kIMX303Es1ModeLists[mode]);
    if (mode == 3) agileRegs.lineCount = 44;
    if (mode == 4) agileRegs.lineCount = 16;
  }
  // The tail goes last on ES1 whichever mode list was sent, even if none was.
  send(kIMX303Es1Tail);
}

// Reads back what the tables have set. ReadOutSizeSet builds its offset from these two values, so
// they must be read again after each table load.
void CImageSensorIMX303::ReadReadoutReferences() {
  readoutReference = regs.ReadWide(imx303::reg::kReadoutReference, 3);
  const uint32_t end = regs.ReadWide(imx303::reg::kWindowYEnd, 2);
  const uint32_t start = regs.ReadWide(imx303::reg::kWindowYStart, 2);
  // Both ends are included: rows 8 to 3031 make 3024.
  readoutHeight = end - start + 1;
}

uint32_t CImageSensorIMX303::OutputSizeSet(unsigned short width, unsigned short height) {
  (void)regs.Write16(imx303::reg::kOutputWidth, width);
  (void)regs.Write16(imx303::reg::kOutputHeight, height);
  return 0;
}

uint32_t CImageSensorIMX303::StartPositionSet(unsigned short x, unsigned short y) {
  (void)regs.Write16(imx303::reg::kStartX, x);
  (void)regs.Write16(imx303::reg::kStartY, y);
  return 0;
}

uint32_t CImageSensorIMX303::InverseBinningGainFactorSet(unsigned short factor) {
  // The stored value is 65536 / factor, so 256 gives 256 and 64 gives 1024.
  if (factor == 256) {
    inverseBinningGainFactor = 256;
  } else if (factor == 64) {
    inverseBinningGainFactor = 1024;
  }
  binningGainMode = factor == 64 ? 2 : 1;
  inverseBinningGainFlag = binningGainMode;
  return 0;
}

// Only checks the type and writes nothing: 0 for types 1 and 2, 1 for others.
uint32_t CImageSensorIMX303::SetBinningMode(eImageSensorBinningType type) {
  return (type == 1 || type == 2) ? 0 : 1;
}

void CImageSensorIMX303::BinningModeSupportGet(unsigned int mode, unsigned int* supported) {
  const sCImageSensorConfig* row = ModeRow(mode);
  // Binning in one direction is enough for 3; an unbinned or invalid mode gives 0.
  if (supported != nullptr)
    *supported = (row != nullptr && (row->hBinning | row->vBinning)) ? 3 : 0;
}

uint32_t CImageSensorIMX303::HDRConfigGet(unsigned int mode, unsigned int, sSensorHDRInfo* info) {
  const sCImageSensorConfig* row = ModeRow(mode);
  const uint32_t maximum = PixelMaxValueGet(mode);
  if (info != nullptr) {
    info->kind = 0;
    // 256 stands for 1:1, and both white levels are the same.
    info->ratio = 256;
    info->blackLevel = row != nullptr ? row->blackLevel : 0;
    info->whiteLevel = maximum;
    info->secondWhiteLevel = maximum;
  }
  return maximum;
}

// Gives the ratio QueueShortExposure really reached after rounding and limiting, not the one asked
// for; a single exposure is 256, or 1:1.
uint32_t CImageSensorIMX303::SIFRRatioGet() { return hdr != 0 ? hdrActualRatio : 256; }

const CImageSensor::StreamInfo* CImageSensorIMX303::StreamInfoGet(unsigned int) const {
  return &streamInfo;
}

void CImageSensorIMX303::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  const ReadoutWindow* row = currentConfig >= 0 ? WindowRow(currentConfig) : nullptr;
  // Not fatal: both crops become 0, and the message appears only at debug level 10 or more.
  if (row == nullptr) {
    if (DbgLevelGet() >= 10) {
      CLogger::Error("ERR: ", kLogSource, __LINE__,
                     "Sensor readout info not available (confg = %d)!",
                     static_cast<int>(currentConfig));
    }
  }
  if (x != nullptr) *x = row != nullptr ? row->columnCrop : 0;
  if (y != nullptr) *y = row != nullptr ? row->rowCrop : 0;
}

uint32_t CImageSensorIMX303::GetProjectID() { return nvm[1]; }
uint32_t CImageSensorIMX303::GetProjectVer() { return nvm[2]; }
