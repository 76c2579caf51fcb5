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

// Both levels are in millivolts and apply when 0xFFFF is requested; nvm[2] decides which, so the
// module memory has to be loaded first.
constexpr uint16_t kDefaultLevel = 400;
constexpr uint16_t kProject12Level = 275;
constexpr uint32_t kPatchReadyPolls = 100;

}  // namespace

void CImageSensorIMX303::TestPatternSet(unsigned int pattern, bool enable) {
  patterns.Set(pattern, enable, streaming != 0);
}

// Flash output, temperature and black level.

void CImageSensorIMX303::FlashOutRequest(bool on) {
  if (on) {
    // The width grows with the frame length: totalV 3000 and a period of 1 give 3600. The mask
    // keeps the 24 bits that the three-byte register write carries.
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
  // An idle sensor is left alone unless idle reads are allowed; the caller then gets the last
  // stored value.
  if (streaming == 0 && idleTemperatureAllowed == 0) return floatTemperature;
  const uint8_t raw = regs.Read8(imx303::reg::kTemperature);
  // Raw 0 maps to -9, 127 to 43.5 and 254 to 96. The int16_t copy drops the fraction, so 43.5 is
  // kept there as 43.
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

// Each array takes five ints, four channels in 0 to 3 and a single value in 4, and either pointer
// may be null. Values not asked for, or whose read fails, come back as zero.
void CImageSensorIMX303::ReadBlackLevel(int* blc, int* extra, bool total, bool channels,
                                        bool second) {
  const bool es1 = IsEs1();
  const auto signed16 = [](const uint8_t* b) { return static_cast<int16_t>(b[0] << 8 | b[1]); };
  // A sign byte and a big-endian 16-bit value; a non-zero sign sets the upper 16 bits.
  const auto signed24 = [](const uint8_t* b) {
    // 01 FF F0 gives 0xFFFFFFF0, which is -16, while 00 FF F0 gives 65520.
    const uint32_t value = uint32_t{b[0] != 0 ? 0xFFFF'0000U : 0U} | uint32_t(b[1] << 8 | b[2]);
    return static_cast<int>(value);
  };
  if (blc != nullptr) {
    uint8_t bytes[8] = {};
    blc[4] = 0;
    if (total && regs.Read(es1 ? 0x0418 : 0x0400, bytes, 2) == 0) blc[4] = signed16(bytes);
    std::fill_n(blc, 4, 0);
    if (channels && regs.Read(es1 ? 0x041C : 0x0404, bytes, 8) == 0) {
      // The registers hold the channels with neighbours swapped, so the four words go to indexes
      // 1, 0, 3, 2.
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
  // Nine levels pass; 210 is refused and the stored level stays. Nothing is sent here: the level
  // reaches the sensor through SwingCode in UpdateLpdpOutPatch.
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
    // The step number sits in the upper four bits: 275 gives 3 * 16 = 48, and the highest level,
    // 400, gives 128, which still fits the byte.
    return static_cast<uint8_t>((outputLevel - 200) / 25 * 16);
  }
  CLogger::Print("LPDP output swing voltage override voltage not valid: %d mV\n", int{outputLevel});
  return 0;
}

// The order is fixed: access sequence, wait for the ready flag, patch head, swing code, patch
// tail. A timeout is logged and the rest is still sent.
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
  // out must have room for kModes * kReadoutWords words. The byte buffer starts at zero for each
  // mode, so nothing carries over from the one before.
  for (uint32_t mode = 0; mode < kModes; ++mode) {
    uint8_t bytes[kIMX303ReadoutSearchEntries] = {};
    const sSensorRegCfgSet* set = nullptr;
    if (IsEs1()) {
      set = &kIMX303Es1ModeLists[mode == 7 ? 4 : mode];
    } else {
      set = &kIMX303ProductionModeLists[mode];
    }
    // Both searches fill the same buffer, the common list first, so that a mode's own setting can
    // take the place of a common one.
    RegisterListSearch(kIMX303ReadoutSearch, kIMX303ReadoutSearchEntries, common.pairs,
                       common.count, bytes, true);
    RegisterListSearch(kIMX303ReadoutSearch, kIMX303ReadoutSearchEntries, set->pairs, set->count,
                       bytes, false);
    for (size_t word = 0; word < kReadoutWords; ++word) {
      // Bytes come in pairs, high byte first: 0x0F, 0xFF becomes 4095.
      out[mode * kReadoutWords + word] =
          static_cast<uint16_t>(bytes[2 * word] << 8 | bytes[2 * word + 1]);
    }
  }
}
