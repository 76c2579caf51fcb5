// IMX372: the two mode tables, how a mode is chosen and programmed (the eight register sets, the
// link settings, the board's clock registers), the read-out window with the row alignment of the
// mode, the link frequencies and the link training.
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "hal/cpu.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX372/CImageSensorIMX372.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Programs a chosen mode into the sensor and manages the link that carries its data. ConfigSet
// leads: it finds the mode's record, has InitSettingsSet reset the sensor and send the register
// lists, and then lays the output size, window and thumbnail over them. mipi.selected,
// linkFrequencyOverride and the last window sent are kept between calls and decide what a later
// call writes. FullLinkTraining takes its link setting from the current mode, so a mode should be
// set before it runs.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX372/imx372_modes_set";
constexpr unsigned long kConnectivity = 4;  ///< The record the IMX372 reads its board words from.
constexpr uint16_t kPolaritySwap = 0x05D4;
// Parts the two meanings of MipiFreqConfigSet's argument: values from the table's size up to and
// including this one are neither an index nor a raw code.
constexpr uint32_t kRawCodeFloor = 4096;
constexpr uint64_t kHzPerLpdpUnit = 200'000;
constexpr uint64_t kHzPerMipiUnit = 100'000;
constexpr uint32_t kProjectVersionG = 0x10;
constexpr uint16_t kClockInput = 0x0124, kClockInputLow = 0x0125, kClocking = 0x0304;
constexpr ePowerOutputSrc kBinningOutput = static_cast<ePowerOutputSrc>(3);
constexpr uint32_t kTrainingPolls = 1001;
constexpr uint32_t kLaneStatusAddress = 0x00202;

/// The clock registers of a board: 0x0124 and 0x0304 (0x0125 is 0 on every board).
struct BoardClock {
  uint32_t board;
  uint8_t input;
  uint8_t clocking;
};
constexpr BoardClock kBoardClocks[] = {
    {172, 0x18, 2}, {173, 0x18, 2}, {174, 0x0C, 1}, {175, 0x18, 2}};
constexpr BoardClock kOtherBoards = {0, 0x0C, 1};

// Null when there is no configurator, so callers test the result before reading a board word.
const sChannelConnectivity* Board() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->ConnectivitiesGet(kConnectivity)
             : nullptr;
}

// 0xFF stands for an unset byte and counts as 1; other values, 0 included, pass unchanged.
uint8_t Effective(uint8_t byte) { return byte == 0xFF ? 1 : byte; }

}  // namespace

// Index 1 alone selects table A. Any other number, even one that names no frequency, gets table B,
// so the result is never null.
const sCImageSensorConfig* CImageSensorIMX372::ConfigTable(unsigned long pixelIndex) const {
  return pixelIndex == 1 ? imx372::kConfigA : imx372::kConfigB;
}

const imx343::ReadoutWindow* CImageSensorIMX372::ReadoutWindowTable() const {
  return imx372::kFamilyWindows;
}

const sCImageSensorConfig* CImageSensorIMX372::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

uint32_t CImageSensorIMX372::FineIntegrationGet(unsigned int mode) const {
  return mode < imx372::kModes ? imx372::kFineIntegration[mode] : 0;
}

uint32_t CImageSensorIMX372::coarseIntLinesMinGet(unsigned int mode) const {
  return mode == 5 || mode == 7 ? 16 : 8;
}

// Names the IMX343 version directly, so no override in between runs. The marker is set afterwards
// so that the base call cannot replace it.
void CImageSensorIMX372::ConfigUpdate(unsigned long mode) {
  CImageSensorIMX343::ConfigUpdate(mode);
  firstReadoutLine = 0xFFFF;
}

uint32_t CImageSensorIMX372::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  // An unknown mode leaves before any state or register has changed.
  if (record == nullptr) return 1;
  // Modes 3 and 8 are binned and take a margin of 20. Mode 7 is unbinned but still needs the
  // binned alignment mask, so it must be caught before the general case.
  if (record->hBinning != 0 && record->vBinning != 0) {
    exposureMargin = 20;
    alignmentMask = kMaskBinned;
  } else if (mode == 7) {
    exposureMargin = 32;
    alignmentMask = kMaskBinned;
  } else {
    exposureMargin = 14;
    alignmentMask = kMaskUnbinned;
  }
  ConfigUpdate(mode);
  // The record's settingsIndex, not the mode number, goes to InitSettingsSet below: mode 9 sends
  // list 10 with table A and list 9 with table B. Size, window and thumbnail have to follow that
  // call, because it resets the sensor.
  StreamEntry& main = streamInfo.entries[0];
  main.enabled = 1;
  (void)InitSettingsSet(record->settingsIndex);
  (void)OutputSizeSet(record->width, record->height);
  // Width and height are stored low byte first: 4224 is 0x1080 and becomes 0x80, 0x10.
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  // With partial false the zeros are ignored and the window is worked out from the mode's record.
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  SifrSkipRatioSet(static_cast<unsigned int>(sifrSkipValue));
  ThumbnailSet(thumbnailHDiv, thumbnailVDiv);
  FlashHiPeriod1Line();
  CImageSensorIMX343::MultiDeviceSyncConfig();
  return 0;
}

// Three yes-or-no answers index the table. Selected frequency 1, sub-version 3 and project version
// 0x10 give kSets[1][1][1], the QPGY set; without a dual-camera parser the project version is
// unknown and the L set is taken.
CImageSensorIMX372::SetChoice CImageSensorIMX372::ChooseSet() const {
  const bool plain = pixelFrequency.selected == 1;
  const bool y = subVersion == 3;
  const bool g = dualCameraParser != nullptr &&
                 dualCameraParser->GetBuildInfoProjectVersion() == kProjectVersionG;
  // The banners are format strings that InitSettingsSet prints with the sensor code, three version
  // parts and the list number, so a new one must take the same arguments in that order.
  static constexpr SetChoice kSets[2][2][2] = {
      // _198 (index not 1): [N, Y][L, G].
      {{{_sSensorRegCfgIMX372QPLN_198_Ptrs,
         "IMX372 QPLN_198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_198_VERSION},
        {_sSensorRegCfgIMX372QPGN_198_Ptrs,
         "IMX372 QPGN_198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_198_VERSION}},
       {{_sSensorRegCfgIMX372QPLY_198_Ptrs,
         "IMX372 QPLY_198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_198_VERSION},
        {_sSensorRegCfgIMX372QPGY_198_Ptrs,
         "IMX372 QPGY_198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_198_VERSION}}},
      // Plain (index 1).
      {{{_sSensorRegCfgIMX372QPLN_Ptrs,
         "IMX372 QPLN Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_VERSION},
        {_sSensorRegCfgIMX372QPGN_Ptrs,
         "IMX372 QPGN Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_VERSION}},
       {{_sSensorRegCfgIMX372QPLY_Ptrs,
         "IMX372 QPLY Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_VERSION},
        {_sSensorRegCfgIMX372QPGY_Ptrs,
         "IMX372 QPGY Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", IMX372_VERSION}}}};
  return kSets[plain ? 1 : 0][y ? 1 : 0][g ? 1 : 0];
}

// The argument is a register-list number, which can differ from the mode number. The order
// matters: the reset comes first, the common list precedes the mode's list so that the mode's
// values win, and the single writes and read-backs come after both.
uint32_t CImageSensorIMX372::InitSettingsSet(unsigned int mode) {
  const uint64_t started = IspTimeCodeGet();
  lpdpTransmitter525 = 1;
  // Only the low byte changes: the constructor's 0x0200 becomes 0x0202.
  lpdpTransmitterLevel = static_cast<uint16_t>((lpdpTransmitterLevel & 0xFF00) | 2);
  (void)Reset();
  const SetChoice choice = ChooseSet();
  const sSensorRegCfgSet& common = choice.set[imx372::kCommonEntry];
  sendSensorConfig(common.count, common.pairs);
  const sSensorRegCfgVersion v = RegCfgVersionOf(choice.version);
  CLogger::Print(choice.banner, unsigned{SensorCode()}, v.major, v.minor, v.patch,
                 static_cast<int>(mode));
  // A number past the set is logged and the rest of the set-up still runs on the common list
  // alone.
  if (mode < imx372::kSetEntries) {
    sendSensorConfig(choice.set[mode].count, choice.set[mode].pairs);
  } else {
    VRN_ERROR("%s: no register list for mode %u\n", NameGet(), mode);
  }
  const sChannelConnectivity* board = Board();
  // 0 and -1 both mean that the board asks for no polarity swap, and the register keeps what the
  // lists gave it.
  if (board != nullptr && board->linkWord != 0 && board->linkWord != -1) {
    CLogger::Print("%s: Swap Pol: 0x%x,  Line: %d\n", "InitSettingsSet",
                   static_cast<unsigned>(board->linkWord), __LINE__);
    (void)RegOneByteUpdate(kPolaritySwap, static_cast<uint8_t>(board->linkWord));
  }
  // The extra supply output is on for lists 3 and 8, which belong to the two binned modes, and is
  // switched off for the others.
  if (CPowerSupply* power = CPowerSupply::instance) {
    (void)power->MiscOutputSet(kBinningOutput, 0.0F, mode == 3 || mode == 8 ? 1 : 0,
                               static_cast<unsigned long>(powerDeviceId));
  }
  (void)MipiFreqConfigSet(mipi.selected);
  (void)RegOneWordUpdate(imx343::reg::kLpdpFrequencyUpdate,
                         static_cast<uint16_t>(Effective(lpdpTransmitter525) * 0x0101));
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, Effective(lpdpTransmitter550));
  const auto level = static_cast<uint8_t>(lpdpTransmitterLevel);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter551, level);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter552, level);
  if (lpdpTransmitter550 != 0) {
    // For an index inside the table MipiFreqConfigSet has just cleared the override, so the
    // table's word is used. An override counts only with an index past the table, and without one
    // the code is 0.
    const uint16_t code = linkFrequencyOverride != 0 ? static_cast<uint16_t>(linkFrequencyOverride)
                          : mipi.selected < imx372::kLinkFrequencies
                              ? imx372::IMX372_ALPDP_Freq[mipi.selected]
                              : 0;
    (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, code);
  }
  // The frame length and the window are read back because the register lists have just set them,
  // and the driver's copies must match the sensor. Bytes arrive high first: 0x00, 0x19, 0x50 make
  // 6480.
  uint8_t bytes[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrFrameLength, bytes, 3);
  sifrFrameLength = uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
  uint8_t end[2] = {};
  uint8_t start[2] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYEnd, end, 2);
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYStart, start, 2);
  readoutStart = static_cast<uint16_t>(start[0] << 8 | start[1]);
  // The end row is inclusive, so rows 0 to 3023 give a height of 3024.
  readoutHeight = static_cast<uint32_t>(end[0] << 8 | end[1]) - readoutStart + 1;
  CImageSensorIMX343::SetHSOutputReg(sensorHsOutputVoltage);
  const uint32_t hz = IspTimestampFrequency();
  // A timestamp frequency of 0 would make this a division by zero, so the time is then reported as
  // 0.
  const double us =
      hz == 0 ? 0.0 : static_cast<double>(IspTimeCodeGet() - started) * 1'000'000.0 / hz;
  CLogger::Print("%s:%s DONE: TS: %f\n", NameGet(), "InitSettingsSet", us);
  // Written last, so that the board's clock values stand over anything the lists put in those
  // registers.
  WritePlatformClocks();
  return 0;
}

// Without an environment the id is 0, which matches no row, and the defaults stay. Board 172 gets
// 0x18 and 2, while board 174 gets the same values as the defaults.
void CImageSensorIMX372::WritePlatformClocks() {
  const uint32_t id = CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  BoardClock clock = kOtherBoards;
  for (const BoardClock& row : kBoardClocks) {
    if (row.board == id) clock = row;
  }
  (void)RegOneByteUpdate(kClockInput, clock.input);
  (void)RegOneByteUpdate(kClockInputLow, 0);
  (void)RegOneByteUpdate(kClocking, clock.clocking);
}

// The link.

uint32_t CImageSensorIMX372::MipiFreqConfigSet(unsigned long value) {
  // Three ranges: 0 to 3 picks a table entry and drops any override, 4 to 4096 is refused with 1,
  // and anything higher is a raw link-rate code.
  if (value < imx372::kLinkFrequencies) {
    // While the sensor is not streaming the choice is only stored, and InitSettingsSet writes it
    // at the next mode set. A repeated index queues nothing.
    if (value != mipi.selected && streaming != 0) {
      (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency, imx372::IMX372_ALPDP_Freq[value]);
      (void)OneByteUpdateQueue(imx343::reg::kLpdpFrequencyUpdate, 0x01);
    }
    mipi.selected = static_cast<uint16_t>(value);
    linkFrequencyOverride = 0;
  } else if (value <= kRawCodeFloor) {
    return 1;
  } else {
    // A raw link-rate code: sent while streaming, not remembered.
    CLogger::Print("%s: DEBUG Override: frequency (Hz): %lld\n", "MipiFreqConfigSet",
                   static_cast<long long>(value * kHzPerLpdpUnit));
    if (streaming != 0) {
      (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency, static_cast<uint16_t>(value));
      (void)OneByteUpdateQueue(imx343::reg::kLpdpFrequencyUpdate, 0x01);
    }
  }
  // The updates above are only queued, so they need this call to go out; outside streaming there
  // is nothing to send.
  return streaming != 0 ? SendNow() : 0;
}

uint32_t CImageSensorIMX372::MipiFreqGet(unsigned long index) {
  // An override wins over whatever index is asked for, unlike in LpdpFreqGet, where a selected
  // table entry comes first.
  if (linkFrequencyOverride != 0)
    return static_cast<uint32_t>(linkFrequencyOverride * kHzPerMipiUnit);
  // A number past the table has no frequency.
  return index < imx372::kLinkFrequencies
             ? static_cast<uint32_t>(imx372::IMX372_ALPDP_Freq[index] * kHzPerMipiUnit)
             : 0;
}

uint64_t CImageSensorIMX372::LpdpFreqGet(unsigned long index) {
  // An index past the table is logged and answered with the override's frequency, which is 0 Hz
  // when no override is set.
  if (index >= imx372::kLinkFrequencies) {
    CLogger::Print("%s: Invalid out of bound index %zi\n", "LpdpFreqGet",
                   static_cast<std::make_signed_t<size_t>>(index));
    return linkFrequencyOverride * kHzPerLpdpUnit;
  }
  // The table answers only while the selected frequency is itself a table entry. The result needs
  // 64 bits: 31080 × 200,000 is 6,216,000,000.
  if (mipi.selected < imx372::kLinkFrequencies) {
    return imx372::IMX372_ALPDP_Freq[index] * kHzPerLpdpUnit;
  }
  return linkFrequencyOverride * kHzPerLpdpUnit;
}

uint32_t CImageSensorIMX372::PixFreqGet(unsigned long index) {
  // A negative currentConfig means that no mode is set yet, and mode 0 then stands in. The index
  // argument chooses the table, not the mode.
  const unsigned mode = currentConfig < 0 ? 0U : static_cast<unsigned>(currentConfig);
  if (mode >= imx372::kModes) return 0;
  return 2 * ConfigTable(index)[mode].pixelClock;
}

uint32_t CImageSensorIMX372::FrameRateSet(unsigned short rate) {
  return CImageSensorIMX343::FrameRateSet(rate);
}

// The return value is 0 whether or not the link trains, so the outcome is found in the log alone.
uint32_t CImageSensorIMX372::FullLinkTraining() {
  const uint32_t setting = Mode().modeFlags;
  // The unsigned subtraction wraps and the cast keeps the low byte: settings 0 to 3 give 0x81 to
  // 0x84, so the 2 in the mode records becomes 0x83.
  const auto linkByte = static_cast<uint8_t>(setting > 3 ? 0x80 : setting - 127);
  const sChannelConnectivity* board = Board();
  if (board != nullptr && board->linkWord != 0 && board->linkWord != -1) {
    CLogger::Print("%s: Swap Pol: 0x%x,  Line: %d\n", "FullLinkTraining",
                   static_cast<unsigned>(board->linkWord), __LINE__);
    (void)RegOneByteUpdate(kPolaritySwap, static_cast<uint8_t>(board->linkWord));
  }
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkSetting, linkByte);
  (void)RegOneByteUpdate(imx343::reg::kLinkPowerDown, 0x00);
  CImageSensorIMX343::SetHSOutputReg(sensorHsOutputVoltage);
  sendInit(lpdpLinkCount, lpdpLinkList);
  KS_delay(0, 2);
  uint8_t status[6] = {};
  bool trained = false;
  // Polling ends at the first good status or after 1,001 tries. A failed read is logged and uses
  // up a try, and the test then sees whatever status holds.
  for (uint32_t poll = 0; poll < kTrainingPolls && !trained; ++poll) {
    if (LPDPAuxRead(kLaneStatusAddress, sizeof status, status) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", kLaneStatusAddress);
    }
    // The low four bits must be exactly 7: 0x77 passes, while 0x0F and 0x03 do not.
    trained = (status[0] & 0x0F) == 0x7;
    if (!trained) hal::relax();
  }
  if (!trained) {
    VRN_ERROR("LPDP full link training had failed: 0x%02x\n", unsigned{status[0]});
    return 0;
  }
  uint8_t result[4] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kTrainingResult, result, 4);
  const char* format = result[0] == 'M' && result[2] == 0 && result[3] == 0
                           ? "LPDP full link training passed!: 0x%02x%02x  0x%02X\n"
                           : "LPDP full link training error: 0x%02x%02x  0x%02X\n";
  CLogger::Print(format, unsigned{result[2]}, unsigned{result[3]}, unsigned{result[0]});
  return 0;
}

uint32_t CImageSensorIMX372::SensorHsOutputLevelSet(unsigned short mV) {
  // Accepts 200 to 450 mV in steps of 25, so 325 passes and 330 is refused with the old level
  // kept. The level is only stored here; InitSettingsSet and FullLinkTraining pass it to
  // SetHSOutputReg.
  if (mV >= 200 && mV <= 450 && mV % 25 == 0) {
    sensorHsOutputVoltage = mV;
    return 0;
  }
  if (mV == 0xFFFF) {
    // Without a board record the level stays as it was, and the call still succeeds.
    if (const sChannelConnectivity* board = Board()) {
      sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    }
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n",
                   int{sensorHsOutputVoltage});
    return 0;
  }
  CLogger::Print("%s ERROR: LPDP Illegal Set Output Level: %d mV\n", NameGet(), int{mV});
  return 1;
}

// The read-out window: the mode's row alignment a (4 or 16) in place of the IMX403's 16, both
// windows as one burst, then the IMX353's quiet time from the second window's height.

void CImageSensorIMX372::ReadOutSizeSet(bool partial, unsigned short, unsigned short,
                                        unsigned short start, unsigned short end, bool exact) {
  const sCImageSensorConfig& mode = Mode();
  const unsigned index = currentConfig < 0 ? 0U : static_cast<unsigned>(currentConfig);
  // A mode number above 10 is held at the last row so that the lookup stays inside the table; a
  // negative one has already become 0.
  const imx372::ReadoutWindow& row = imx372::kReadoutWindows[std::min<unsigned>(index, 10)];
  const uint32_t a = row.alignment;
  uint32_t s = 0;
  uint32_t e = 0;
  uint32_t outputHeight = 0;
  if (!partial) {
    const bool binned = mode.vBinning != 0;
    // Binned modes read two sensor rows for each output row. Elsewhere IsSifrOnGet acts as a shift
    // count, so a result of 1 turns a height of 6048 into 3024 rows.
    const uint32_t rows = binned ? 2U * mode.height : uint32_t{mode.height} >> IsSifrOnGet(index);
    const uint32_t y = mode.readoutY;
    // The window grows outward to whole blocks of a rows. Mode 3 has y 324, 2376 rows and a of 16,
    // which gives s = 320 and e = 2703; the offset queued below is then (324 - 320) / 2 = 2 output
    // rows.
    s = y / a * a;
    e = (y + rows + a - 1) / a * a - 1;
    outputHeight = binned ? mode.height : rows;
    (void)OneWordUpdateQueue(0x0176, static_cast<uint16_t>(binned ? (y - s) / 2 : y - s));
    readoutHeight = e - s + 1;
  } else {
    // A partial window is not offered in binned modes, and the call returns with nothing queued.
    if (mode.hBinning != 0 || mode.vBinning != 0) return;
    // Here end is inclusive. In mode 4, with a of 16 and cropY 4, rows 100 to 1000 give s = 96 and
    // e = 1007; the output height is 901 when exact, otherwise 912 - 8 = 904.
    s = start / a * a;
    e = (uint32_t{end} + a) / a * a - 1;
    outputHeight = exact ? uint32_t{end} - start + 1 : e - s - 2U * row.cropY + 1;
  }
  // When the aligned window equals the last one sent, the output height, the burst and the quiet
  // time are all skipped.
  if (static_cast<int32_t>(s) == lastSecondStart && static_cast<int32_t>(e) == lastSecondEnd) {
    return;
  }
  (void)OneWordUpdateQueue(imx343::reg::kOutputHeight, static_cast<uint16_t>(outputHeight));
  // Start and end, high byte first, once for each window: 320 and 2703 give 01 40 0A 8F twice. A
  // full set sends all eight bytes from the first window's address, and a partial one sends the
  // last four to the second window, leaving the first as it is.
  const uint8_t burst[8] = {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s),
                            static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e),
                            static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s),
                            static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e)};
  const uint16_t at = partial ? imx343::reg::kSecondYStart : imx343::reg::kReadoutYStart;
  const uint8_t sub[2] = {static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)};
  EventLog(kEvtI2CWrite, at, s << 16 | e);
  (void)busController->EnqueueWrite(address, sub, 2, partial ? burst + 4 : burst, partial ? 4 : 8,
                                    kTimeout);
  (void)TriggerKind(0);
  // Remembered for the comparison above, so this must follow each window that is queued.
  lastSecondStart = static_cast<int32_t>(s);
  lastSecondEnd = static_cast<int32_t>(e);
  secondWindowHeight = e - s + 1;
  (void)ComputeQuietTime(secondWindowHeight, exact);
  (void)TriggerKind(0);
}
