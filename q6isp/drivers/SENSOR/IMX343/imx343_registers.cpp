// IMX343: the register helpers of the family, the mode tables and how a mode is chosen and
// programmed: the register-table set by module family, generation, variant and pixel-frequency
// index, the late-build patch, the register snapshot and multi-camera synchronisation.
#include <cstdio>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "vrn/core/CLogger.h"

namespace {

/// The register as the event ring records it: the two address bytes as sent, read little-endian.
uint32_t Logged(uint16_t reg) { return static_cast<uint16_t>(reg >> 8 | reg << 8); }

constexpr uint8_t kProjectHZ = 25;
constexpr uint8_t kProjectHZOld = 14;
constexpr uint8_t kVariantE = 14;
constexpr uint8_t kCodeLimit = 47;  ///< Highest sensor-code high byte of a late build.
// Byte positions in nvm, which differ between the two layouts; newLayout picks one of each pair.
constexpr uint8_t kVariantByteNew = 35, kVariantByteOld = 2;
constexpr uint8_t kBuildByteNew = 51, kBuildByteOld = 7;
constexpr uint8_t kProjectByteNew = 34, kProjectByteOld = 1;

// Sync registers.
constexpr uint16_t kSyncFrameMode = 0x4125;
constexpr uint16_t kSyncTrigger = 0x4126;

}  // namespace

// Register helpers.

uint32_t CImageSensorIMX343::RegOneByteUpdate(uint16_t reg, uint8_t value, uint32_t timeout) {
  // The event is logged before the transfer, so a write that fails still shows in the ring.
  // Register 0x4125 is logged as 0x2541.
  EventLog(kEvtI2CWrite, Logged(reg), value);
  // The type of the value selects the Write overload and with it the transfer width, so the cast
  // here and the one in RegOneWordUpdate must not be changed to a wider type.
  return busController->Write(address, reg, static_cast<unsigned char>(value), timeout);
}

uint32_t CImageSensorIMX343::RegOneWordUpdate(uint16_t reg, uint16_t value, uint32_t timeout) {
  EventLog(kEvtI2CWrite, Logged(reg), value);
  return busController->Write(address, reg, static_cast<unsigned short>(value), timeout);
}

// Queued counterpart of RegOneByteUpdate: the write is handed to the controller's queue, and
// SendNow or TriggerKind starts it. The number after the value is the data width in bytes: 1 here,
// 2 and 3 in the next two helpers.
uint32_t CImageSensorIMX343::OneByteUpdateQueue(uint16_t reg, uint8_t value, uint32_t timeout) {
  EventLog(kEvtI2CWrite, Logged(reg), value);
  return busController->EnqueueQuickWrite(address, reg, 2, value, 1, timeout);
}

uint32_t CImageSensorIMX343::OneWordUpdateQueue(uint16_t reg, uint16_t value, uint32_t timeout) {
  EventLog(kEvtI2CWrite, Logged(reg), value);
  return busController->EnqueueQuickWrite(address, reg, 2, value, 2, timeout);
}

uint32_t CImageSensorIMX343::TripleBytesUpdateQueue(uint16_t reg, uint32_t value,
                                                    uint32_t timeout) {
  // The mask keeps the logged value and the sent value the same 24 bits: 0x01234567 becomes
  // 0x234567.
  EventLog(kEvtI2CWrite, Logged(reg), value & 0xFF'FFFF);
  return busController->EnqueueQuickWrite(address, reg, 2, value & 0xFF'FFFF, 3, timeout);
}

// Writes at once, in list order, the low byte of each value. A failed write doesn't stop the rest.
void CImageSensorIMX343::sendInit(unsigned long count, const imx343::RegPair* list) {
  for (unsigned long i = 0; i < count; ++i) {
    (void)RegOneByteUpdate(list[i].reg, static_cast<uint8_t>(list[i].value));
  }
}

uint32_t CImageSensorIMX343::SendNow() {
  return busController->Trigger(false, kI2CUpdateNoCheck, 0);
}

uint32_t CImageSensorIMX343::TriggerKind(uint32_t kind) {
  return busController->Trigger(true, static_cast<eDeviceI2CUpdateType>(kind), 0);
}

// Gain codes remembered from one mode must not carry over to the next, so ConfigUpdate calls this
// on a mode change.
void CImageSensorIMX343::ForgetGainCodes() {
  lastGainCode = kNoGainCode;
  lastSifrGainCode = kNoGainCode;
}

// Mode tables.

const sCImageSensorConfig* CImageSensorIMX343::ConfigTable(unsigned long pixelIndex) const {
  // The first generation has one table, whatever the index. Later ones use kConfigA for index 1
  // and kConfigB for any other index.
  if (generation < 2) return imx343::kConfigC;
  return pixelIndex == 1 ? imx343::kConfigA : imx343::kConfigB;
}

const imx343::ReadoutWindow* CImageSensorIMX343::ReadoutWindowTable() const {
  return imx343::kReadoutWindows;
}

// Doesn't follow the selected pixel frequency: later generations get kConfigA here even while
// another index is in use.
const sCImageSensorConfig* CImageSensorIMX343::GeometryTable() const {
  return ConfigTable(generation < 2 ? 0 : 1);
}

// The one range check for a requested mode: ConfigUpdate and ConfigSet rely on the null result to
// reject a bad number.
const sCImageSensorConfig* CImageSensorIMX343::ModeRecord(unsigned long mode) const {
  return mode < ModeCount() ? &ConfigTable(pixelFrequency.selected)[mode] : nullptr;
}

// Returns a reference, so it can't report "no mode": a negative or too large currentConfig falls
// back to mode 0.
const sCImageSensorConfig& CImageSensorIMX343::Mode() const {
  const int mode =
      currentConfig < 0 || currentConfig >= static_cast<int>(ModeCount()) ? 0 : currentConfig;
  return ConfigTable(pixelFrequency.selected)[mode];
}

const sCImageSensorConfig* CImageSensorIMX343::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

// Register-table choice.

bool CImageSensorIMX343::IsHZFamily() const {
  // The new layout knows one project number for the family, the old layout two. The value 14 in
  // the new project byte is therefore not a match.
  if (newLayout != 0) return nvm[kProjectByteNew] == kProjectHZ;
  return nvm[kProjectByteOld] == kProjectHZ || nvm[kProjectByteOld] == kProjectHZOld;
}

uint16_t CImageSensorIMX343::SensorCode() const {
  // The code is stored high byte first. Bytes 0x2F and 0x10 give 0x2F10, whose high byte 47 still
  // passes the late-build limit; 0x3000 doesn't.
  const size_t at = newLayout != 0 ? 37 : 4;
  return static_cast<uint16_t>(nvm[at] << 8 | nvm[at + 1]);
}

// Picks the register lists, patch, version and log format together, so that the printed version
// matches what is sent. Reads only driver state and nvm, which lets GetRegisterValues call it
// without touching the sensor.
CImageSensorIMX343::SetChoice CImageSensorIMX343::ChooseSet() const {
  const bool hz = IsHZFamily();
  // Index 1 is also the one for which ConfigTable returns kConfigA, so the register set and the
  // mode geometry change together.
  const bool plain = pixelFrequency.selected == 1;
  const uint8_t build = nvm[newLayout != 0 ? kBuildByteNew : kBuildByteOld];
  const bool codeOk = (SensorCode() >> 8) <= kCodeLimit;
  // The first generation has neither a patch nor a separate set for the pixel-frequency index.
  if (generation < 2) {
    return hz ? SetChoice{_sSensorRegCfgHZPtrs, nullptr, HZ_VERSION,
                          "HZ ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"}
              : SetChoice{_sSensorRegCfgKAPtrs, nullptr, KA_VERSION,
                          "KA ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
  }
  if (!hz) {
    const bool late = build >= 40 && codeOk;
    return SetChoice{plain ? _sSensorRegCfgKA_ES2_Ptrs : _sSensorRegCfgKA_ES2_198_Ptrs,
                     late ? &imx343::kPatchKA : nullptr,
                     late ? (plain ? KA_ES2_VERSION_P3 : KA_ES2_198_VERSION_P3)
                          : (plain ? KA_ES2_VERSION : KA_ES2_198_VERSION),
                     "KA ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
  }
  const bool variantE = nvm[newLayout != 0 ? kVariantByteNew : kVariantByteOld] == kVariantE;
  if (variantE) {
    // The late builds are not one range here: 36, 37 and everything from 42 up qualify, while 38
    // to 41 do not.
    const bool late = (build > 41 || build == 36 || build == 37) && codeOk;
    return SetChoice{plain ? _sSensorRegCfgHZE_Ptrs : _sSensorRegCfgHZE_198_Ptrs,
                     late ? &imx343::kPatchHZE : nullptr,
                     late ? (plain ? HZE_VERSION_P3 : HZE_198_VERSION_P3)
                          : (plain ? HZE_VERSION : HZE_198_VERSION),
                     "HZE ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
  }
  const bool late = build >= 46 && codeOk;
  return SetChoice{plain ? _sSensorRegCfgHZF_Ptrs : _sSensorRegCfgHZF_198_Ptrs,
                   late ? &imx343::kPatchHZF : nullptr,
                   late ? (plain ? HZF_VERSION_P3 : HZF_198_VERSION_P3)
                        : (plain ? HZF_VERSION : HZF_198_VERSION),
                   "HZF ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
}

// The order matters: the reset comes before the lists, and the tail reads back registers that
// should already hold the new mode's values. Returns 0 whatever the single transfers report.
uint32_t CImageSensorIMX343::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  SendRegisterSets(mode);
  InitSettingsTail();
  return 0;
}

// Sends the common list, then the mode's list, then the patch. Being last, the patch wins wherever
// it names a register that an earlier list also set.
void CImageSensorIMX343::SendRegisterSets(unsigned int mode) {
  const SetChoice choice = ChooseSet();
  const uint32_t v = choice.version;
  // The version holds three bytes, so 0x010203 prints as 1.2.3.
  CLogger::Print(choice.format, unsigned{SensorCode()}, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF,
                 static_cast<int>(mode));
  const sSensorRegCfgSet& common = choice.set[imx343::kCommonEntry];
  sendSensorConfig(common.count, common.pairs);
  // Set before the early return below, so these values also apply when only the common list is
  // sent.
  lpdpTransmitterLevel = 528;
  lpdpTransmitter525 = 1;
  lpdpTransmitter550 = 1;
  // Only the set's entries are modes; any other mode gets the common list alone.
  if (mode >= imx343::kSetEntries) return;
  if (generation < 2 && IsHZFamily()) CLogger::Print("Send HZ ES1 cfg: 0x%x\n", mode);
  const sSensorRegCfgSet& list = choice.set[mode];
  sendSensorConfig(list.count, list.pairs);
  if (choice.patch != nullptr) sendSensorConfig(choice.patch->count, choice.patch->pairs);
}

void CImageSensorIMX343::InitSettingsTail() {
  (void)MipiFreqConfigSet(mipi.selected);
  (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, imx343::IMX343_ALPDP_Freq[mipi.selected]);
  uint8_t bytes[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrFrameLength, bytes, 3);
  // The register is three bytes wide, high byte first: 0x00, 0x0C, 0x80 give 3200.
  sifrFrameLength = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
  uint8_t end[2] = {};
  uint8_t start[2] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYEnd, end, 2);
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYStart, start, 2);
  readoutStart = static_cast<uint16_t>(start[0] << 8 | start[1]);
  // The end row is included, hence the + 1: start 8 and end 3031 give 3024 rows.
  readoutHeight = static_cast<uint32_t>(end[0] << 8 | end[1]) - readoutStart + 1;
  SetHSOutputReg(sensorHsOutputVoltage);
  (void)RegOneByteUpdate(imx343::reg::kAnalogSetting, 0x15);
  (void)RegOneByteUpdate(imx343::reg::kOutputSetting, 0x00);
}

// Works out the values from the lists alone, with no bus access. The output must have room for
// kModes times kSnapshotValues words, stored mode by mode. The patch list is not searched.
void CImageSensorIMX343::GetRegisterValues(uint16_t* out) {
  const SetChoice choice = ChooseSet();
  const sSensorRegCfgSet& common = choice.set[imx343::kCommonEntry];
  for (size_t mode = 0; mode < imx343::kModes; ++mode) {
    uint8_t bytes[imx343::kSearchEntries] = {};
    // The common list is searched first and the mode's list second into the same bytes, matching
    // the order in which SendRegisterSets writes them.
    RegisterListSearch(imx343::kRegSearchList, imx343::kSearchEntries, common.pairs, common.count,
                       bytes, true);
    RegisterListSearch(imx343::kRegSearchList, imx343::kSearchEntries, choice.set[mode].pairs,
                       choice.set[mode].count, bytes, false);
    for (size_t i = 0; i < imx343::kSnapshotValues; ++i) {
      // Neighbouring search entries form one word, high byte first, so kRegSearchList must keep
      // its registers in such pairs.
      out[imx343::kSnapshotValues * mode + i] =
          static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
  }
}

// Mode selection.

void CImageSensorIMX343::ConfigUpdate(unsigned long mode) {
  // Refreshes the cached timing of the mode. An unknown mode returns before anything changes, so
  // the previous mode's values stay consistent.
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  currentConfig = static_cast<int16_t>(mode);
  totalH = static_cast<uint16_t>(record->lineLength);
  mainClock = record->pixelClock;
  totalV = record->frameLength;
  // Line length over pixel clock, scaled by a million: 4000 clocks at 400,000,000 give 10. A zero
  // clock gives 0 instead of a division by zero.
  lineTime = record->pixelClock == 0
                 ? 0.0F
                 : static_cast<float>(totalH * 1'000'000.0 / record->pixelClock);
  // One word packs the clock setup: divider in bits 0-7, pre-divider in bits 8-15, source in bits
  // 24-31. For 0x01000204 the source is 1, so 1,056,000,000 / 2 / 4 gives 132,000,000. A zero in
  // either divider gives a strobe clock of 0.
  const uint32_t word = record->masterClock;
  const uint32_t divider = word & 0xFF;
  const uint32_t preDivider = (word >> 8) & 0xFF;
  const uint32_t source = (word >> 24) & 0xFF;
  const uint32_t clock = source == 1 || source == 2 ? 1'056'000'000U : 1'600'000'000U;
  strobeClock = divider == 0 || preDivider == 0 ? 0 : clock / preDivider / divider;
  ForgetGainCodes();
  // -1 marks the second-stream window as unknown, so the old mode's position isn't taken for the
  // current one.
  lastSecondStart = -1;
  lastSecondEnd = -1;
  const uint32_t sifr = IsSifrOnGet(mode);
  sifrSkipValue = static_cast<int32_t>(sifr);
  sifrSkipState = sifr != 0 ? 1 : 0;
}

// Cached state comes first, since FlashHiPeriod1Line needs the new totalH, mainClock and
// strobeClock. Registers follow. The register list is chosen by the record's settingsIndex, which
// need not equal the mode number.
uint32_t CImageSensorIMX343::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return 1;
  // Only binning in both directions counts; a mode binned in one direction uses the unbinned mask
  // and margin.
  const bool binned = record->hBinning != 0 && record->vBinning != 0;
  alignmentMask = binned ? kMaskBinned : kMaskUnbinned;
  exposureMargin = binned ? kMarginBinned : kMarginUnbinned;
  ConfigUpdate(mode);
  (void)InitSettingsSet(record->settingsIndex);
  (void)OutputSizeSet(record->width, record->height);
  StreamEntry& main = streamInfo.entries[0];
  main.enabled = 1;
  // Width and height are stored low byte first: 4032 becomes 0xC0, 0x0F.
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  ThumbnailSet(thumbnailHDiv, thumbnailVDiv);
  (void)OneByteUpdateQueue(imx343::reg::kThumbnailEnable, 0x00);
  (void)OneByteUpdateQueue(imx343::reg::kSecondStreamEnable, 0x00);
  FlashHiPeriod1Line();
  // Stays last because its SendNow also starts the thumbnail and second-stream writes queued
  // above.
  MultiDeviceSyncConfig();
  return 0;
}

// Each branch only queues its writes; the single SendNow at the end starts them together.
void CImageSensorIMX343::MultiDeviceSyncConfig() {
  switch (syncMode) {
    case kSyncMaster:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x02);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x01);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, syncDelay);
      (void)OneByteUpdateQueue(kSyncFrameMode, 0x01);
      (void)OneByteUpdateQueue(kSyncTrigger, 0x0E);
      break;
    // Both roles follow an outside signal and get the same setup with no delay. kSyncTrigger is
    // not written here and keeps its earlier value.
    case kSyncSlave:
    case kSyncExternalFrame:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x03);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x00);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, 0);
      (void)OneByteUpdateQueue(kSyncFrameMode, 0x00);
      break;
    // Any other mode switches synchronisation off explicitly, which undoes an earlier master or
    // slave setup.
    default:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x00);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x00);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, 0);
      (void)OneByteUpdateQueue(kSyncFrameMode, 0x00);
      (void)OneByteUpdateQueue(kSyncTrigger, 0x0F);
      break;
  }
  (void)SendNow();
}

void CImageSensorIMX343::FlashHiPeriod1Line() {
  const uint64_t clock = mainClock;
  // Widened to 64 bits before multiplying: 4000 times 132,000,000 already exceeds 32 bits.
  const uint64_t product = uint64_t{totalH} * strobeClock;
  // Strobe clocks per sensor line, rounded up so that the period covers the whole line. With
  // totalH 4001, strobeClock 8,000,000 and mainClock 400,000,000 the quotient 80.02 becomes 81.
  // The register takes the low byte only.
  const uint64_t lines = clock == 0 ? 0 : (product + clock - 1) / clock;
  (void)RegOneByteUpdate(imx343::reg::kStrobeHighPeriod1Line, static_cast<uint8_t>(lines));
}
