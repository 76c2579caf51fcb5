// The IMX303's auxiliary functions: test patterns (sensor and link), the flash output,
// temperature, black level, the LPDP output level and output patch, and the per-mode readout
// registers.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_tables.h"
#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr unsigned int kPatternPN31 = 6;
constexpr unsigned int kPatternPRBS7 = 7;
constexpr unsigned int kPatternD102 = 8;
constexpr uint16_t kMaxLevel = 0x03FF;
constexpr uint16_t kDefaultLevel = 400;
constexpr uint16_t kProject12Level = 275;
constexpr uint32_t kPatchReadyPolls = 100;

/// A register and the byte written to it.
struct RegByte {
  uint16_t reg;
  uint8_t value;
};

/// The four solid colours of patterns 1-4: R, Gr, B, Gb.
struct SolidColour {
  uint16_t red, gr, blue, gb;
};
constexpr SolidColour kSolids[5] = {{},
                                    {0x200, 0x200, 0x200, 0x200},
                                    {kMaxLevel, 0, 0, 0},
                                    {0, kMaxLevel, 0, kMaxLevel},
                                    {0, 0, kMaxLevel, 0}};

constexpr RegByte kPn31On[] = {{0xB910, 2}, {0xB911, 1}, {0xB913, 1},
                               {0xB93B, 1}, {0xB93F, 1}, {0xB903, 1}};
constexpr RegByte kPn31Off[] = {{0xB910, 0}, {0xB911, 0}, {0xB913, 0},
                                {0xB93B, 0}, {0xB93F, 1}, {0xB903, 0}};
constexpr RegByte kLinkPatternDelayedPrbs[] = {
    {0xA543, 6}, {0xA553, 6}, {0xA703, 0}, {0xA544, 1}, {0xA554, 1}};
constexpr RegByte kLinkPatternDelayedD102[] = {
    {0xA543, 1}, {0xA553, 1}, {0xA703, 0}, {0xA544, 1}, {0xA554, 1}};
constexpr RegByte kLinkPatternOffDelayed[] = {
    {0xA543, 0}, {0xA553, 0}, {0xA703, 0x0F}, {0xA544, 0}, {0xA554, 0}};

template <size_t N>
void WriteAll(const SensorRegisters& regs, const RegByte (&rows)[N], TICKS delayBefore = 0) {
  for (const RegByte& row : rows) {
    if (delayBefore != 0) KS_delay(0, delayBefore);
    (void)regs.Write8(row.reg, row.value);
  }
}

}  // namespace

// Test patterns.

void CImageSensorIMX303::TestPatternSet(unsigned int pattern, bool enable) {
  if (enable) {
    TestPatternEnable(pattern);
  } else {
    TestPatternDisable(pattern);
  }
}

void CImageSensorIMX303::TestPatternEnable(unsigned int pattern) {
  if (pattern != kPatternPN31 && currentPattern == kPatternPN31) {
    TestPatternSet(0, false);
    KS_delay(0, 60);
  }
  if (pattern == 0) {
    (void)regs.Write8(imx303::reg::kTestPatternColourBars, 2);
  } else if (pattern <= 4) {
    const SolidColour& solid = kSolids[pattern];
    (void)regs.Write16(imx303::reg::kSolidRed, solid.red);
    (void)regs.Write16(imx303::reg::kSolidGr, solid.gr);
    (void)regs.Write16(imx303::reg::kSolidBlue, solid.blue);
    (void)regs.Write16(imx303::reg::kSolidGb, solid.gb);
    (void)regs.Write16(imx303::reg::kTestPattern, 1);
  } else if (pattern == 5) {
    (void)regs.Write16(imx303::reg::kTestPattern, 0x100);
  } else if (pattern == kPatternPN31) {
    if (streaming == 0) {
      CLogger::Print("PN31 Test Pattern not available unless streaming started.\n");
    } else {
      CLogger::Print("PN31 selected.\n");
      KS_delay(0, 300);
      WriteAll(regs, kPn31On);
    }
  } else if (pattern == kPatternPRBS7 || pattern == kPatternD102) {
    const bool prbs = pattern == kPatternPRBS7;
    if (streaming == 0) {
      CLogger::Print(prbs ? "PRBS7 Test Pattern not available unless streaming started.\n"
                          : "D10.2 Test Pattern not available unless streaming started.\n");
    } else {
      CLogger::Print(prbs ? "PRBS7 selected. Issue propertywrite (ch) 0x500 0\n"
                          : "D10.2 selected. Issue propertywrite (ch) 0x500 0\n");
      LinkPatternWrites(prbs);
    }
  } else {
    (void)regs.Write16(imx303::reg::kTestPattern, static_cast<uint16_t>(pattern));
  }
  currentPattern = pattern;
}

void CImageSensorIMX303::LinkPatternWrites(bool prbs) {
  (void)regs.Write8(imx303::reg::kAgileStart, 0);
  (void)regs.Write8(imx303::reg::kLinkUpdate, 1);
  (void)regs.Write16(imx303::reg::kTestPattern, 0x100);
  const RegByte setup[] = {{0xA594, 1},    {0xA707, 0},
                           {0xA71F, 0},    {0xA0E2, 7},
                           {0xA0E3, 0xE0}, {0xA509, prbs ? uint8_t{0x0F} : uint8_t{0}}};
  WriteAll(regs, setup);
  if (prbs) {
    WriteAll(regs, kLinkPatternDelayedPrbs, 100);
  } else {
    WriteAll(regs, kLinkPatternDelayedD102, 100);
  }
}

void CImageSensorIMX303::TestPatternDisable(unsigned int pattern) {
  (void)regs.Write16(imx303::reg::kTestPattern, 0);
  const uint32_t was = currentPattern;
  if (streaming != 0 && (was == kPatternPRBS7 || was == kPatternD102)) {
    CLogger::Print("PRBS7/10.2 deselected.\n");
    (void)regs.Write8(imx303::reg::kAgileStart, 1);
    (void)regs.Write8(imx303::reg::kLinkUpdate, 1);
    (void)regs.Write16(imx303::reg::kTestPattern, 0);
    constexpr RegByte kOff[] = {{0xA594, 0}, {0xA707, 0x0F}, {0xA71F, 0x0F},
                                {0xA0E2, 0}, {0xA0E3, 0},    {0xA509, 0}};
    WriteAll(regs, kOff);
    WriteAll(regs, kLinkPatternOffDelayed, 100);
  } else if (streaming != 0 && was == kPatternPN31) {
    CLogger::Print("PN31 deselected.\n");
    KS_delay(0, 300);
    WriteAll(regs, kPn31Off);
  }
  if (was == kPatternPN31 || was == kPatternPRBS7 || was == kPatternD102) currentPattern = pattern;
}

// Flash output, temperature and black level.

void CImageSensorIMX303::FlashOutRequest(bool on) {
  if (on) {
    const double width = static_cast<double>(totalV) * 1.2 * CStrobeDriver::strobe_hi_period_frames;
    (void)regs.Queue(imx303::reg::kStrobeDelay, 0, 1);
    (void)regs.Queue(imx303::reg::kStrobeWidth, base::SaturateCast<uint32_t>(width) & 0xFF'FFFF, 3);
    (void)regs.Queue(imx303::reg::kStrobeEnable, 1, 1);
    (void)regs.Queue(imx303::reg::kStrobeC, 1, 1);
    (void)regs.Queue(imx303::reg::kStrobeD, 1, 1);
    (void)regs.Queue(imx303::reg::kStrobeB, 1, 1);
    (void)regs.Queue(imx303::reg::kStrobeA, 1, 1);
  } else {
    (void)regs.Queue(imx303::reg::kStrobeEnable, 0, 1);
    (void)regs.Queue(imx303::reg::kStrobeA, 0, 1);
    (void)regs.Queue(imx303::reg::kStrobeB, 0, 1);
  }
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

float CImageSensorIMX303::SensorTemperatureReadGet() {
  if (streaming == 0) return floatTemperature;
  const uint8_t raw = regs.Read8(imx303::reg::kTemperature);
  floatTemperature = static_cast<float>(raw) * 105.0F / 254.0F - 9.0F;
  temperature = static_cast<int16_t>(floatTemperature);
  (void)regs.Write8(imx303::reg::kTemperatureStart, 1);
  return floatTemperature;
}

uint32_t CImageSensorIMX303::BlackLevelClampEnable(bool enable) {
  (void)regs.Queue(imx303::reg::kBlcControl, 0x76, 1);
  (void)regs.Queue(imx303::reg::kBlcClamp, enable ? 1 : 0, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
  return 0;
}

void CImageSensorIMX303::ReadBlackLevel(int* blc, int* extra, bool total, bool channels,
                                        bool second) {
  const bool es1 = IsEs1();
  const auto signed16 = [](const uint8_t* b) { return static_cast<int16_t>(b[0] << 8 | b[1]); };
  // A sign byte and a big-endian 16-bit value; a non-zero sign sets the upper 16 bits.
  const auto signed24 = [](const uint8_t* b) {
    const uint32_t value = uint32_t{b[0] != 0 ? 0xFFFF'0000U : 0U} | uint32_t(b[1] << 8 | b[2]);
    return static_cast<int>(value);
  };
  if (blc != nullptr) {
    uint8_t bytes[8] = {};
    blc[4] = 0;
    if (total && regs.Read(es1 ? 0x0418 : 0x0400, bytes, 2) == 0) blc[4] = signed16(bytes);
    std::fill_n(blc, 4, 0);
    if (channels && regs.Read(es1 ? 0x041C : 0x0404, bytes, 8) == 0) {
      blc[1] = signed16(bytes);
      blc[0] = signed16(bytes + 2);
      blc[3] = signed16(bytes + 4);
      blc[2] = signed16(bytes + 6);
    }
  }
  if (extra != nullptr) {
    uint8_t bytes[12] = {};
    std::fill_n(extra, 5, 0);
    if (second) {
      if (regs.Read(es1 ? 0x0471 : 0x04B5, bytes, 3) == 0) extra[4] = signed24(bytes);
      if (regs.Read(es1 ? 0x0479 : 0x04BD, bytes, 12) == 0) {
        extra[1] = signed24(bytes);
        extra[0] = signed24(bytes + 3);
        extra[3] = signed24(bytes + 6);
        extra[2] = signed24(bytes + 9);
      }
    }
  }
}

// LPDP output level and output patch.

uint32_t CImageSensorIMX303::SensorHsOutputLevelSet(unsigned short millivolts) {
  if (millivolts >= 200 && millivolts <= 400 && millivolts % 25 == 0) {
    outputLevel = millivolts;
    return 0;
  }
  if (millivolts == 0xFFFF) {
    outputLevel = nvm[2] == 12 ? kProject12Level : kDefaultLevel;
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n", int{outputLevel});
    return 0;
  }
  CLogger::Print("ERROR: LPDP Illegal Set Output Level: %d mV\n", int{millivolts});
  return 1;
}

uint8_t CImageSensorIMX303::SwingCode() const {
  if (outputLevel >= 200 && outputLevel <= 400 && outputLevel % 25 == 0) {
    return static_cast<uint8_t>((outputLevel - 200) / 25 * 16);
  }
  CLogger::Print("LPDP output swing voltage override voltage not valid: %d mV\n", int{outputLevel});
  return 0;
}

void CImageSensorIMX303::UpdateLpdpOutPatch() {
  sendSensorConfig(kIMX303AccessSequence.count, kIMX303AccessSequence.pairs);
  bool ready = false;
  for (uint32_t poll = 0; poll < kPatchReadyPolls && !ready; ++poll) {
    ready = regs.Read8(imx303::reg::kPatchReady) != 0;
    KS_delay(0, 10);
  }
  if (!ready) CLogger::Print("TIMEOUT in FW Update ready!\n");
  sendSensorConfig(kIMX303PatchHead.count, kIMX303PatchHead.pairs);
  (void)regs.Write8(imx303::reg::kSwing, SwingCode());
  sendSensorConfig(kIMX303PatchTail.count, kIMX303PatchTail.pairs);
}

// Per-mode readout registers.

void CImageSensorIMX303::GetRegisterValues(uint16_t* out) {
  if (out == nullptr) return;
  const sSensorRegCfgSet& common = IsEs1() ? kIMX303Es1Common : kIMX303ProductionCommon;
  for (uint32_t mode = 0; mode < kModes; ++mode) {
    uint8_t bytes[kIMX303ReadoutSearchEntries] = {};
    const sSensorRegCfgSet* set = nullptr;
    if (IsEs1()) {
      set = &kIMX303Es1ModeLists[mode == 7 ? 4 : mode];
    } else {
      set = &kIMX303ProductionModeLists[mode];
    }
    RegisterListSearch(kIMX303ReadoutSearch, kIMX303ReadoutSearchEntries, common.pairs,
                       common.count, bytes, true);
    RegisterListSearch(kIMX303ReadoutSearch, kIMX303ReadoutSearchEntries, set->pairs, set->count,
                       bytes, false);
    for (size_t word = 0; word < kReadoutWords; ++word) {
      out[mode * kReadoutWords + word] =
          static_cast<uint16_t>(bytes[2 * word] << 8 | bytes[2 * word + 1]);
    }
  }
}
