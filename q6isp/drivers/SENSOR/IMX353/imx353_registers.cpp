// IMX353: register set-up (the module family's lists, the patch, the LPDP transmitter and the
// read-backs), mode selection, the register snapshot and the link frequency.
#include <cstdio>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Brings the sensor up for a mode by choosing register lists from the module family, generation,
// sub-version and pixel-frequency index, then sending them in a fixed order. ChooseLists is the
// one place for that choice; set-up and the register snapshot both call it, so they can differ
// only through its flag. The link functions keep the selected frequency, the override word and two
// transmitter bytes as shared state. LinkFrequencySet changes that state at once and queues
// register writes only while streaming; otherwise the next InitSettingsSet writes it.
constexpr char kLogSource[] = "CImageSensorIMX353";
constexpr uint8_t kModuleYB = 26;
constexpr uint8_t kLateBuildLimit = 47;  ///< Highest sensor-code high byte of a late build.
constexpr uint32_t kPsrrPlatform = 161;
constexpr uint8_t kPsrrSubType = 15;
// Only the low byte reaches the two transmitter registers: 0x02 for RE and 0x10 for YB.
constexpr uint16_t kLevelRE = 0x202, kLevelYB = 0x210;
constexpr auto kOutputSourceLink = static_cast<ePowerOutputSrc>(3);
constexpr uint32_t kHzPerMipiUnit = 100'000;
constexpr uint32_t kHzPerLpdpUnit = 200'000;
// Exclusive bound: the lowest raw link word accepted is 4097.
constexpr int32_t kRawWordFloor = 4096;

// Without an environment the platform is 0, so the test for the PSRR module fails and the ordinary
// lists are used.
uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

// A timestamp frequency of 0 gives 0.0 instead of a division by zero.
double Seconds() {
  const uint32_t hz = IspTimestampFrequency();
  return hz == 0 ? 0.0 : static_cast<double>(IspTimeCodeGet()) / hz;
}

}  // namespace

// Register-list choice.

bool CImageSensorIMX353::IsYbFamily() const { return nvm[newLayout != 0 ? 34 : 1] == kModuleYB; }

// Returns a set whose last entry is the common list, along with the patch, version and log format
// that go with it. Generations below 2 depend on the family alone and have no patch. From
// generation 2 on, sub-version 3 selects the Y lists and any other value the N lists; index 1
// selects the plain lists and any other index the 198 lists. forSetUp changes just the YB set of
// generation 2, not the version or format.
CImageSensorIMX353::ListChoice CImageSensorIMX353::ChooseLists(bool forSetUp) const {
  const bool yb = IsYbFamily();
  if (generation < 2) {
    return yb ? ListChoice{sSensorRegCfgYBPtrs, imx353::kYbGen1Entries, nullptr, YB_VERSION,
                           "YB ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"}
              : ListChoice{sSensorRegCfgREPtrs, imx353::kReGen1Entries, nullptr, RE_VERSION,
                           "RE ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
  }
  const bool y = subVersion == 3;
  const bool plain = pixelFrequency.selected == 1;
  if (!yb) {
    const sSensorRegCfgSet* set = y ? (plain ? sSensorRegCfgREY_Ptrs : sSensorRegCfgREY_198_Ptrs)
                                    : (plain ? sSensorRegCfgREN_Ptrs : sSensorRegCfgREN_198_Ptrs);
    const char* format = plain
                             ? (y ? "REY ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"
                                  : "REN ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n")
                             : (y ? "REY 198 ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"
                                  : "REN 198 ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n");
    // The patch follows the sub-version alone; the frequency index changes the set, the version
    // and the format.
    return {set, imx353::kReGen2Entries, y ? &imx353::kPatchREY : &imx353::kPatchREN,
            plain ? RE_ES2_VERSION_P3 : RE_ES2_198_VERSION_P3, format};
  }
  // The YB set-up takes the plain mode lists whatever the index; the snapshot follows the index.
  const sSensorRegCfgSet* set =
      y ? (plain || forSetUp ? sSensorRegCfgYBY_Ptrs : sSensorRegCfgYBY_198_Ptrs)
        : (plain || forSetUp ? sSensorRegCfgYBN_Ptrs : sSensorRegCfgYBN_198_Ptrs);
  const uint8_t subType = nvm[newLayout != 0 ? 35 : 2];
  // Tested before the sensor code, so a module that meets all these conditions gets its own patch
  // whatever its code. Its version word is also the same for every frequency index.
  if (y && Platform() == kPsrrPlatform && subType == kPsrrSubType && nvm[61] == 1 && nvm[32] >= 3) {
    return {set, imx353::kYbGen2Entries, &imx353::kPatchYBPsrr, YB_ES2_VERSION_P3,
            "YBY ES2 Sensor PSRR PRQ C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"};
  }
  const char* format = y ? "YBY ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n"
                         : "YBN ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n";
  // Codes from 0x3000 up get no patch and the version without P3: 0x2FFF has high byte 47 and
  // still takes the patch, 0x3000 has 48 and does not.
  if ((SensorCode() >> 8) > kLateBuildLimit) {
    return {set, imx353::kYbGen2Entries, nullptr, plain ? YB_ES2_VERSION : YB_ES2_198_VERSION,
            format};
  }
  return {set, imx353::kYbGen2Entries, y ? &imx353::kPatchYBY : &imx353::kPatchYBN,
          plain ? YB_ES2_VERSION_P3 : YB_ES2_198_VERSION_P3, format};
}

// entries counts the common list too. For a YB module of generation 2 it is 10, so mode 9 selects
// the common entry; for an RE module below generation 2 it is 9, so mode 8 does and mode 9 is
// logged and skipped. An RE module of generation 2 has 11 entries and a list of its own for each
// of modes 0-9.
void CImageSensorIMX353::SendModeList(const ListChoice& choice, unsigned int mode) {
  // A mode at the common entry's index sends the common list again; past the set, nothing.
  if (mode >= choice.entries) {
    VRN_ERROR("%s: %s: no register list for mode %u\n", NameGet(), "InitSettingsSet", mode);
    return;
  }
  sendSensorConfig(choice.set[mode].count, choice.set[mode].pairs);
}

// The order matters: reset, common list, mode list, then patch and link set-up, so that later
// writes can replace earlier values. The result is 0 even if the mode has no list.
uint32_t CImageSensorIMX353::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  // The common list and the log line come from the list the index chooses.
  const ListChoice common = ChooseLists(false);
  const sSensorRegCfgSet& commonList = common.set[common.entries - 1];
  sendSensorConfig(commonList.count, commonList.pairs);
  const uint32_t v = common.version;
  CLogger::Print(common.format, unsigned{SensorCode()}, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF,
                 static_cast<int>(mode));
  // Must be set before SetUpLinkAndReadBack, which writes it to the transmitter registers.
  lpdpTransmitterLevel = IsYbFamily() ? kLevelYB : kLevelRE;
  // Second choice, for the mode list and patch. It differs from the first for a YB module of
  // generation 2 whose index is not 1: the common list and logged version are the 198 ones, the
  // mode list is the plain one.
  const ListChoice lists = ChooseLists(true);
  SendModeList(lists, mode);
  SetUpLinkAndReadBack(mode, lists);
  return 0;
}

// Runs after the lists, because the frame length and read-out window are read back from the chip
// and must reflect what the lists and the patch have set.
void CImageSensorIMX353::SetUpLinkAndReadBack(unsigned int mode, const ListChoice& choice) {
  const auto level = static_cast<uint8_t>(lpdpTransmitterLevel);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter551, level);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter552, level);
  // Modes 3 and 8, the binned ones, pass 1 to the power supply and the other modes pass 0. Without
  // a power supply the step is skipped.
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->MiscOutputSet(kOutputSourceLink, 0.0F,
                                                mode == 3 || mode == 8 ? 1 : 0, 1);
  }
  // Sent after the mode list so that its values win where both name a register.
  if (choice.patch != nullptr) sendSensorConfig(choice.patch->count, choice.patch->pairs);
  // Only an unset field gets the default of 1. A value chosen earlier by LinkFrequencySet is kept
  // and written again on each set-up.
  if (lpdpTransmitter525 == kLpdpUnset) lpdpTransmitter525 = 1;
  (void)RegOneByteUpdate(imx343::reg::kLpdpFrequencyUpdate, lpdpTransmitter525);
  if (lpdpTransmitter550 == kLpdpUnset) lpdpTransmitter550 = 1;
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, lpdpTransmitter550);
  // With the transmitter byte at 0, as after the low-power-off selection, no frequency word is
  // written.
  if (lpdpTransmitter550 != 0) (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, LinkWord());
  uint8_t sifr[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrFrameLength, sifr, 3);
  // Three bytes, high byte first: 0x00, 0x0C, 0x7E give 0x000C7E = 3198.
  sifrFrameLength = uint32_t{sifr[0]} << 16 | uint32_t{sifr[1]} << 8 | sifr[2];
  uint8_t start[2] = {};
  uint8_t end[2] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYStart, start, 2);
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYEnd, end, 2);
  readoutStart = static_cast<uint16_t>(start[0] << 8 | start[1]);
  readoutHeight = static_cast<uint32_t>(end[0] << 8 | end[1]) - readoutStart + 1;
  firstReadoutLine = readoutStart;
  SetHSOutputReg(sensorHsOutputVoltage);
  (void)RegOneByteUpdate(imx343::reg::kOutputSetting, 0x00);
  CLogger::Print("%s:%s DONE: TS: %f\n", NameGet(), "InitSettingsSet", Seconds());
}

// Works from the lists in memory and does not read the chip. The caller's array needs ten values
// for each mode in the set: 100 for RE of generation 2, 90 for YB and 80 for RE below generation
// 2. A null array is ignored.
void CImageSensorIMX353::GetRegisterValues(uint16_t* out) {
  if (out == nullptr) return;
  const ListChoice choice = ChooseLists(false);
  const sSensorRegCfgSet& common = choice.set[choice.entries - 1];
  const bool re2 = generation >= 2 && !IsYbFamily();
  // mode + 1 keeps the common list, the last entry, from being treated as a mode.
  for (size_t mode = 0; mode + 1 < choice.entries && mode < imx353::kModes; ++mode) {
    uint8_t bytes[imx353::kSearchEntries] = {};
    // Both searches fill one buffer, common list first and mode list second, the order in which
    // set-up sends them. Swapping them would let common values hide those of the mode.
    RegisterListSearch(imx353::kRegSearchList, imx353::kSearchEntries, common.pairs, common.count,
                       bytes, true);
    RegisterListSearch(imx353::kRegSearchList, imx353::kSearchEntries, choice.set[mode].pairs,
                       choice.set[mode].count, bytes, false);
    for (size_t i = 0; i < imx353::kSnapshotValues; ++i) {
      // High byte first: 0x0F and 0xFF give 0x0FFF. Value 3 of mode 2 lands in out[10 * 2 + 3],
      // which is out[23].
      out[imx353::kSnapshotValues * mode + i] =
          static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    if (re2) {
      CLogger::Print("SENSOR_REV: sensorFabID: 0x%x, num: 0x%x\n", unsigned{subVersion},
                     static_cast<unsigned>(mode));
      // Compares the array's address, not its contents, so the set has to be the very array that
      // ChooseLists returned.
      if (choice.set == sSensorRegCfgREN_198_Ptrs) {
        CLogger::Print("%s: REN_198: num: %x\n", "GetRegisterValues", static_cast<unsigned>(mode));
      }
    }
  }
}

// Mode selection.

const sCImageSensorConfig* CImageSensorIMX353::ConfigTable(unsigned long pixelIndex) const {
  // The generation is tested first, so the pixel-frequency index has no effect below generation 2.
  if (generation < 2) return imx353::kConfigC;
  return pixelIndex == 1 ? imx353::kConfigA : imx353::kConfigB;
}

const imx343::ReadoutWindow* CImageSensorIMX353::ReadoutWindowTable() const {
  return imx353::kReadoutWindows;
}

const sCImageSensorConfig* CImageSensorIMX353::ConfigGet(unsigned long mode) const {
  return ModeRecord(mode);
}

void CImageSensorIMX353::ConfigUpdate(unsigned long mode) {
  CImageSensorIMX343::ConfigUpdate(mode);
}

uint32_t CImageSensorIMX353::ConfigSet(unsigned long mode) {
  // The base's sequence on the IMX353's tables; the SIFR state that its ConfigUpdate set then
  // goes to SifrSkipRatioSet too (state only: it writes no register).
  const uint32_t result = CImageSensorIMX343::ConfigSet(mode);
  // After a failure in the base the skip ratio is left alone and the base's code is returned.
  if (result == 0) SifrSkipRatioSet(static_cast<unsigned int>(sifrSkipValue));
  return result;
}

// Link frequency.

const uint16_t* CImageSensorIMX353::LinkWords() const { return imx353::IMX353_ALPDP_Freq.words; }

// An override wins over the table. Without one, an index of 4 or more gives 0.
uint16_t CImageSensorIMX353::LinkWord() const {
  if (linkFrequencyOverride != 0) return static_cast<uint16_t>(linkFrequencyOverride);
  return mipi.selected < imx353::kLinkFrequencies ? LinkWords()[mipi.selected] : 0;
}

// Takes an index 0-3, the low-power-off value or a raw frequency word, and looks at the low 16
// bits only. Choosing the current selection again returns 0 and queues nothing. A refused value
// returns 1 before any state has changed.
uint32_t CImageSensorIMX353::LinkFrequencySet(unsigned long value, bool unsignedRaw) {
  const auto low = static_cast<uint16_t>(value & 0xFFFF);
  if (low == mipi.selected) return 0;
  if (low == kLowPowerOff) {
    lpdpTransmitter550 = 0;
    linkFrequencyOverride = 0;
    lpdpTransmitter525 = 1;
    mipi.selected = kLowPowerOff;
    CLogger::Print("%s: DEBUG Override: ALPM disable\n", "MipiFreqConfigSet");
  } else {
    uint16_t word = 0;
    if (low < imx353::kLinkFrequencies) {
      word = LinkWords()[low];
    } else {
      // The signed test also refuses words with the top bit set: 0x9000 is negative as int16_t,
      // but it is 36864 and accepted when unsignedRaw is true. Values 4 to 4096 fail both tests.
      const bool accepted =
          unsignedRaw ? low > kRawWordFloor : static_cast<int16_t>(low) > kRawWordFloor;
      if (!accepted) return 1;
      word = low;
    }
    lpdpTransmitter550 = 1;
    linkFrequencyOverride = word;
    lpdpTransmitter525 = 1;
    mipi.selected = low;
    CLogger::Print("%s: DEBUG Override: frequency (Hz): %llu\n", "MipiFreqConfigSet",
                   static_cast<unsigned long long>(uint64_t{word} * kHzPerLpdpUnit));
  }
  // The new state is already stored, so a stopped sensor needs no bus traffic here.
  if (streaming == 0) return 0;
  // Low-power-off has cleared the override, so only the two transmitter bytes are queued in that
  // case.
  if (linkFrequencyOverride != 0) {
    (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency,
                             static_cast<uint16_t>(linkFrequencyOverride));
  }
  (void)OneByteUpdateQueue(imx343::reg::kLpdpFrequencyUpdate, lpdpTransmitter525);
  (void)OneByteUpdateQueue(imx343::reg::kLpdpTransmitter550, lpdpTransmitter550);
  return SendNow();
}

// Once a raw word is selected the index is ignored and the override is reported, since the table
// no longer describes the link. An index past the table is logged and also answered from the
// override.
uint64_t CImageSensorIMX353::LinkFrequencyOf(unsigned long index, uint32_t unitHz,
                                             const char* caller, bool unsignedIndex) const {
  const bool raw = unsignedIndex ? mipi.selected > 3 : static_cast<int16_t>(mipi.selected) > 3;
  if (raw) return uint64_t{linkFrequencyOverride} * unitHz;
  if (index < imx353::kLinkFrequencies) return uint64_t{LinkWords()[index]} * unitHz;
  CLogger::Print("%s: Invalid out of bound index %zi\n", caller, static_cast<ptrdiff_t>(index));
  return uint64_t{linkFrequencyOverride} * unitHz;
}

uint32_t CImageSensorIMX353::MipiFreqConfigSet(unsigned long value) {
  return LinkFrequencySet(value, false);
}

uint32_t CImageSensorIMX353::MipiFreqGet(unsigned long index) {
  // The table's words fit 32 unsigned bits at this unit: 31080 x 100,000 = 3,108,000,000. It would
  // not fit a signed 32-bit integer.
  return static_cast<uint32_t>(LinkFrequencyOf(index, kHzPerMipiUnit, "MipiFreqGet", false));
}

uint64_t CImageSensorIMX353::LpdpFreqGet(unsigned long index) {
  // At 200 kHz a unit the result needs 64 bits: 31080 x 200,000 = 6,216,000,000.
  return LinkFrequencyOf(index, kHzPerLpdpUnit, "LpdpFreqGet", false);
}
