// IMX403: the mode table, how a mode is chosen and programmed (register sets by generation and
// chip sub-version, the link settings after them), the read-out windows, the quiet-time
// registers, and multi-camera synchronisation. Mode changes go out as queued writes.
#include <cstdio>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "vrn/core/CLogger.h"

namespace {

// Takes a mode number to a programmed sensor. ConfigSet first has ConfigUpdate refresh the cached
// timing, then InitSettingsSet resets the chip and sends the register lists, and the window,
// thumbnail and synchronisation writes are queued on top. ReadBackGeometry and ReadOutSizeSet
// leave the read-out heights and the pending flag from which UpdateQuietTime later works out the
// eight quiet-time values. The order counts, because later steps read currentConfig and the
// geometry that earlier ones set.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX403/imx403_modes_set";
constexpr uint16_t kTransmitterSetting = 0x0202;
constexpr uint16_t kOffsetRegister = 0x0176;  ///< The window start's offset within 16 rows.

uint16_t BothHalves(uint8_t byte) { return static_cast<uint16_t>(byte << 8 | byte); }
/// A transmitter byte as the registers take it: 1 while it is not set (0xFF).
uint8_t Effective(uint8_t byte) { return byte == 0xFF ? 1 : byte; }

}  // namespace

const sCImageSensorConfig* CImageSensorIMX403::ConfigTable(unsigned long) const {
  return imx403::IMX403_Configs;
}

const imx343::ReadoutWindow* CImageSensorIMX403::ReadoutWindowTable() const {
  return imx403::kReadoutWindows;
}

const sCImageSensorConfig* CImageSensorIMX403::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

uint32_t CImageSensorIMX403::FineIntegrationGet(unsigned int mode) const {
  return mode < imx403::kModes ? imx403::kFineIntegration[mode] : 0;
}

uint32_t CImageSensorIMX403::coarseIntLinesMinGet(unsigned int) const { return 16; }

// The top byte selects the source and the two low bytes are the dividers; bits 16 to 23 are not
// used. For example 0x01000204 is 1,056 MHz / 2 / 4 = 132 MHz.
uint32_t CImageSensorIMX403::StrobeClockOf(uint32_t word) {
  const uint32_t source = word >> 24;
  const uint32_t clock = source == 1 || source == 2 ? 1'056'000'000U : 1'600'000'000U;
  const uint32_t preDivider = (word >> 8) & 0xFF;
  const uint32_t divider = word & 0xFF;
  return preDivider == 0 || divider == 0 ? 0 : clock / preDivider / divider;
}

// Refreshes the cached state for a mode without sending its register lists. An unknown mode
// changes nothing.
void CImageSensorIMX403::ConfigUpdate(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  // Set before the rest because Mode() and the SIFR queries elsewhere go by the current mode.
  // Selecting array 0 next drops a selection of the second array, while an override made within
  // array 0 survives the mode change.
  currentConfig = static_cast<int16_t>(mode);
  (void)CurrAgileFreqArraySet(0, nullptr, 0);
  totalH = static_cast<uint16_t>(record->lineLength);
  totalV = record->frameLength;
  mainClock = record->pixelClock;
  // Microseconds per line. A record without a pixel clock gives 0, which FlashOutPulseConfig takes
  // as no mode and writes nothing.
  lineTime = record->pixelClock == 0 ? 0.0F
                                     : static_cast<float>(record->lineLength) * 1'000'000.0F /
                                           static_cast<float>(record->pixelClock);
  strobeClock = StrobeClockOf(record->masterClock);
  if (logClockLine) {
    CLogger::Print("%s Sensor Clock: %lld  LINE: %d\n", "ConfigUpdate",
                   static_cast<long long>(strobeClock), __LINE__);
  }
  ForgetGainCodes();
  // No window start or end can equal −1, so the next ReadOutSizeSet is sure to write the second
  // window even if the new mode's window is the same as the old one's.
  lastSecondStart = -1;
  lastSecondEnd = -1;
  const uint32_t sifr = IsSifrOnGet(mode);
  sifrSkipValue = static_cast<int32_t>(sifr);
  sifrSkipState = sifr != 0 ? 1 : 0;
}

// Returns 1 for an unknown mode, before any state or register is touched. Otherwise everything
// after InitSettingsSet has to stay after it, since that call resets the sensor and its lists
// would overwrite earlier settings.
uint32_t CImageSensorIMX403::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return 1;
  // Exposure line counts are aligned to 4 in a mode binned in both directions and to 2 in the
  // others.
  alignmentMask = record->hBinning != 0 && record->vBinning != 0 ? kMaskBinned : kMaskUnbinned;
  ConfigUpdate(mode);
  StreamEntry& main = streamInfo.entries[0];
  main.enabled = 1;
  (void)InitSettingsSet(record->settingsIndex);
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  (void)OutputSizeSet(record->width, record->height);
  // Width and height are stored low byte first: 4224 (0x1080) becomes 0x80, 0x10.
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  SifrSkipRatioSet(static_cast<unsigned int>(sifrSkipValue));
  ThumbnailSet(thumbnailHDiv, thumbnailVDiv);
  (void)OneByteUpdateQueue(imx343::reg::kThumbnailEnable, 0x00);
  (void)OneByteUpdateQueue(imx343::reg::kSecondStreamEnable, 0x00);
  FlashHiPeriod1Line();
  // Kept last because it ends with SendNow, after the writes queued above.
  MultiDeviceSyncConfig();
  return 0;
}

// Writes the synchronisation registers for the current role, including zeros for what the role
// does not use, so that a former master's output and delay do not linger. The slave and
// external-frame roles leave the trigger register alone.
void CImageSensorIMX403::MultiDeviceSyncConfig() {
  switch (syncMode) {
    case kSyncSlave:
    case kSyncExternalFrame:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x03);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x00);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, 0);
      (void)OneByteUpdateQueue(syncFrameModeRegister, 0x01);
      break;
    case kSyncMaster:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x02);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x01);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, syncDelay);
      (void)OneByteUpdateQueue(syncFrameModeRegister, 0x00);
      (void)OneByteUpdateQueue(syncTriggerRegister, 0x07);
      break;
    default:
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncMode, 0x00);
      (void)OneByteUpdateQueue(imx343::reg::kMultiSyncOutput, 0x00);
      (void)TripleBytesUpdateQueue(imx343::reg::kMultiSyncDelay, 0);
      (void)OneByteUpdateQueue(syncFrameModeRegister, 0x01);
      (void)OneByteUpdateQueue(syncTriggerRegister, 0x07);
      break;
  }
  (void)SendNow();
}

// Resets the sensor, picks a register set, sends the common list and then the mode's own, which
// can therefore override common values. These are direct writes, in contrast to the queued ones in
// ConfigSet.
uint32_t CImageSensorIMX403::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  lpdpTransmitterLevel = kTransmitterSetting;
  const sSensorRegCfgSet* set = nullptr;
  uint32_t version = 0;
  const char* banner = nullptr;
  // The constructor sets generation 2, so the preamble and the first set apply only if the
  // generation has been lowered since. From generation 2 on, sub-version 3 has its own set and the
  // other sub-versions share one.
  if (generation <= 1) {
    sendSensorConfig(imx403::kPreamble.count, imx403::kPreamble.pairs);
    set = _sSensorRegCfgIMX403_Ptrs;
    version = IMX403_VERSION;
  } else if (chipSubVersion == 3) {
    set = _sSensorRegCfgIMX403_ES2_UW_Ptrs;
    version = IMX403_ES2_UW_VERSION;
    banner = "IMX%x ES2 UW Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n";
  } else {
    set = _sSensorRegCfgIMX403_ES2_YB_Ptrs;
    version = IMX403_ES2_YB_VERSION;
    banner = "IMX%x ES2 YB Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n";
  }
  const sSensorRegCfgVersion v = RegCfgVersionOf(version);
  if (banner == nullptr) {
    CLogger::Print("IMX403 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
                   unsigned{SensorCode()}, v.major, v.minor, v.patch, static_cast<int>(mode));
  } else {
    CLogger::Print(banner, IDGet(), unsigned{SensorCode()}, v.major, v.minor, v.patch,
                   static_cast<int>(mode));
  }
  const sSensorRegCfgSet& common = set[imx403::kCommonEntry];
  sendSensorConfig(common.count, common.pairs);
  // A mode at the common entry's index sends the common list again; past the set, none.
  if (mode < imx403::kSetEntries) {
    sendSensorConfig(set[mode].count, set[mode].pairs);
  } else {
    VRN_ERROR("%s: no register list for mode %u\n", NameGet(), mode);
  }
  // Comes after the lists so that the chosen link settings replace whatever the lists put in those
  // registers. The geometry is read back next, when the lists' values are in place.
  WriteLinkSettings(nullptr);
  ReadBackGeometry(true);
  SetHSOutputReg(sensorHsOutputVoltage);
  (void)RegOneByteUpdate(imx403::reg::kOutputSetting, 0x00);
  return 0;
}

void CImageSensorIMX403::WriteLinkSettings(const uint16_t* array0) {
  const auto level = static_cast<uint8_t>(lpdpTransmitterLevel);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter551, level);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter552, level);
  (void)RegOneWordUpdate(imx343::reg::kLpdpFrequencyUpdate,
                         BothHalves(Effective(lpdpTransmitter525)));
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, Effective(lpdpTransmitter550));
  // Zero is the disabled state left by a −1 request, and no rate is written then. The unset value
  // 0xFF passes this test, so a driver with no rate request yet writes the code at index 0.
  if (lpdpTransmitter550 != 0) {
    uint16_t code = static_cast<uint16_t>(linkFrequencyOverride);
    if (code == 0 && array0 != nullptr) {
      code = linkIndex >= 0 && linkIndex < agileArrays.lengths[0] ? array0[linkIndex] : 0;
    } else if (code == 0) {
      code = AgileCode(linkIndex);
    }
    (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, code);
  }
}

// Fetches values that the register lists determine, high byte first. ComputeQuietTime uses both:
// the SIFR frame length as the offset of the second pair of periods, and the read-out height as
// the full height.
void CImageSensorIMX403::ReadBackGeometry(bool withHeight) {
  uint8_t bytes[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrFrameLength, bytes, 3);
  sifrFrameLength = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
  if (!withHeight) return;
  uint8_t end[2] = {};
  uint8_t start[2] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYEnd, end, 2);
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYStart, start, 2);
  readoutStart = static_cast<uint16_t>(start[0] << 8 | start[1]);
  readoutHeight = static_cast<uint32_t>(end[0] << 8 | end[1]) - readoutStart + 1;
}

// Works in sensor rows: a binned mode reads two for each output row, and a SIFR mode's height is
// shifted down by what IsSifrOnGet returns. The start is rounded down to a multiple of 16 and the
// end always has 7 in its low four bits. Mode 2 has 2376 rows from 400: 2783 is masked to 2768,
// and the end is 2775.
CImageSensorIMX403::Window CImageSensorIMX403::FullWindow(const sCImageSensorConfig& mode,
                                                          uint32_t) const {
  const uint32_t h = mode.height;
  const bool binned = mode.vBinning != 0;
  const uint32_t rows =
      binned ? 2 * h : h >> IsSifrOnGet(static_cast<unsigned long>(currentConfig));
  const uint32_t y = mode.readoutY;
  const uint32_t start = y & 0xFFF0;
  const uint32_t end = ((rows + y + 7) & 0xFFF0) | 7;
  return {.start = start, .end = end, .outputHeight = binned ? h : rows};
}

// Without `partial` it sets the main window to the mode's full one and the second window to match.
// With it, only the second window moves, and a binned mode ignores the call. The two x arguments
// are unused.
void CImageSensorIMX403::ReadOutSizeSet(bool partial, unsigned short, unsigned short,
                                        unsigned short start, unsigned short end, bool exact) {
  const sCImageSensorConfig& mode = Mode();
  Window window{};
  if (!partial) {
    window = FullWindow(mode, 0);
    const uint32_t y = mode.readoutY;
    // Makes up for the rounding of the start. Mode 7 starts at row 76, so the window begins at 64
    // with an offset of 12; a binned mode counts the offset in output rows.
    const uint32_t offset = mode.vBinning != 0 ? (y - window.start) / 2 : y - window.start;
    (void)OneWordUpdateQueue(imx343::reg::kReadoutYStart, static_cast<uint16_t>(window.start));
    (void)OneWordUpdateQueue(imx343::reg::kReadoutYEnd, static_cast<uint16_t>(window.end));
    (void)OneWordUpdateQueue(kOffsetRegister, static_cast<uint16_t>(offset));
    readoutHeight = window.end - window.start + 1;
    // The main window is queued by now; an unchanged start means that the second window needs no
    // rewrite.
    if (static_cast<int32_t>(window.start) == lastSecondStart) return;
  } else {
    if (mode.hBinning != 0 || mode.vBinning != 0) return;
    window.start = start & 0xFFF0U;
    // Rows 500 to 1500 widen to 496 to 1511. The output height is then 1001 when `exact`, or 1016
    // less twice the mode's cropY. The 17-bit mask keeps the carry from adding 8 to a large end.
    window.end = ((uint32_t{end} + 8) & 0x1FFF0U) | 7;
    const uint32_t cropY = ReadoutWindowTable()[currentConfig < 0 ? 0 : currentConfig].cropY;
    window.outputHeight =
        exact ? uint32_t{end} - start + 1 : window.end - window.start - 2 * cropY + 1;
  }
  if (static_cast<int32_t>(window.start) == lastSecondStart &&
      static_cast<int32_t>(window.end) == lastSecondEnd) {
    return;
  }
  (void)OneWordUpdateQueue(imx343::reg::kSecondYStart, static_cast<uint16_t>(window.start));
  (void)OneWordUpdateQueue(imx343::reg::kSecondYEnd, static_cast<uint16_t>(window.end));
  (void)OneWordUpdateQueue(imx343::reg::kOutputHeight, static_cast<uint16_t>(window.outputHeight));
  secondWindowHeight = window.end - window.start + 1;
  // The quiet periods depend on the window height, so they are marked stale here and recomputed by
  // the next UpdateQuietTime.
  quietTimePending = 1;
  (void)TriggerKind(0);
  lastSecondStart = static_cast<int32_t>(window.start);
  lastSecondEnd = static_cast<int32_t>(window.end);
}

// Quiet time: four (start, end) periods of the readout in which the sensor keeps its noisy
// circuits quiet, the second pair only in SIFR modes.

uint32_t CImageSensorIMX403::ComputeQuietTime(unsigned int lines, bool) {
  // A dummy bus leaves the old values and the pending flag as they are.
  if (busController->IsDummy()) return 0;
  const sCImageSensorConfig& mode = Mode();
  const bool binned = mode.hBinning != 0 || mode.vBinning != 0;
  // The difference and its half are unsigned, as the chip's tools compute them.
  const uint32_t d = readoutHeight - lines;
  const uint32_t half = d / 2;
  uint32_t end1 = 164;
  uint32_t start2 = 4;
  uint32_t v = half + lines;
  if (binned) {
    end1 = 184;
    v = (half + lines) / 2;
    if (d > 329) start2 = ((half + 28) / 2) & ~3U;
  } else if (d >= 290) {
    start2 = (half & ~3U) + 8;
  }
  // With 3176 rows of 3176 and no binning, the periods are 8 to 164 and 4 to 3384. A window of
  // 1016 rows gives d = 2160 and half = 1080, which moves the second period to 1088 to 2304.
  quietTimes[0] = 8;
  quietTimes[1] = end1;
  quietTimes[2] = start2;
  quietTimes[3] = (v + 211) & ~3U;
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipState != 0) {
    const uint32_t o = sifrFrameLength;
    quietTimes[4] = o + 8;
    quietTimes[5] = o + end1;
    quietTimes[6] = o + start2;
    quietTimes[7] = ((half + lines + 211) & ~3U) + o;
  } else {
    // Equal start and end values make both periods of the second pair empty outside SIFR.
    quietTimes[4] = 8;
    quietTimes[5] = 8;
    quietTimes[6] = 4;
    quietTimes[7] = 4;
  }
  quietTimePending = 1;
  return 0;
}

void CImageSensorIMX403::QueueQuietTimes() {
  // Must stay in the order in which ComputeQuietTime fills quietTimes, as the loop pairs them by
  // index.
  static constexpr uint16_t kRegisters[kQuietTimes] = {
      imx403::reg::kQuietStart1, imx403::reg::kQuietEnd1,   imx403::reg::kQuietStart2,
      imx403::reg::kQuietEnd2,   imx403::reg::kQuietStart3, imx403::reg::kQuietEnd3,
      imx403::reg::kQuietStart4, imx403::reg::kQuietEnd4};
  for (size_t i = 0; i < kQuietTimes; ++i) {
    (void)TripleBytesUpdateQueue(kRegisters[i], quietTimes[i]);
  }
}

void CImageSensorIMX403::UpdateQuietTime() {
  if (quietTimePending == 0) return;
  (void)ComputeQuietTime(secondWindowHeight, false);
  QueueQuietTimes();
  (void)TriggerKind(0);
  // Cleared last because ComputeQuietTime sets the flag itself; clearing it earlier would make
  // every later call send the values again.
  quietTimePending = 0;
}
