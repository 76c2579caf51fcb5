// The IMX514's black-level reads, test patterns and debug functions.
#include <algorithm>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg514 = imx514::reg;

/// Restarting the link for a link test pattern (PRBS7, then D10.2).
constexpr unsigned short kPrbs7Restart[13 * 2] = {
    0x0510, 0, 0x0500, 0, 0x0101, 0, 0x052C, 0, 0x0550, 0, 0x0524, 1, 0x0525, 1,
    0x052D, 0, 0x0500, 1, 0x0510, 1, 0x0600, 1, 0x0601, 0, 0x0100, 1};
// Order matters, as 0x0510 and 0x0500 are each written twice: 0 at the start, then 1 once the
// registers between them are set. Compared with the PRBS7 table, this one leaves out 0x052D,
// 0x0600 and 0x0601.
constexpr unsigned short kD102Restart[10 * 2] = {0x0510, 0, 0x0500, 0, 0x0101, 0, 0x052C, 0,
                                                 0x0550, 0, 0x0524, 1, 0x0525, 1, 0x0500, 1,
                                                 0x0510, 1, 0x0100, 1};
constexpr unsigned short kPrbs7Select[4 * 2] = {reg514::kPrbsA, 1, reg514::kPrbsB, 0x0F,
                                                reg514::kPrbsC, 6, reg514::kPrbsD, 1};

// The high byte comes first, and the cast restores the sign: FF F0 becomes -16, not 65520.
int S16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

}  // namespace

// The limits are inclusive, so 64 stays and 65 becomes 0. The value is cleared at every debug
// level; only the message depends on the level.
void CImageSensorIMX514::DropImplausible(int* value, int index, const char* what) const {
  if (*value >= -kBlackLimit && *value <= kBlackLimit) return;
  if (DbgLevelGet() >= 20) {
    CLogger::Print("BlkAvg %s data dropped (color=%d read=%d)\n", what, index, *value);
  }
  *value = 0;
}

// The base class does the reading and this override filters its result. The array a must hold five
// values, since all five are tested whatever total and channels say; b is left as the base class
// returned it.
void CImageSensorIMX514::ReadBlackLevel(int* a, int* b, bool total, bool channels, bool fine) {
  CImageSensorIMX414::ReadBlackLevel(a, b, total, channels, fine);
  for (int i = 0; i < 5; ++i) DropImplausible(&a[i], i, "EV0");
}

void CImageSensorIMX514::ReadEVMBlackLevel(int* values, bool total, bool channels) {
  uint8_t bytes[8] = {};
  // Entry 4 is the total. It becomes 0 when it was not asked for or when the read fails, so a
  // caller cannot tell those cases from a real zero or a dropped value.
  values[4] = total && port.Read(reg514::kEvmBlackTotal, bytes, 2) == 0 ? S16(bytes) : 0;
  std::fill(values, values + 4, 0);
  // The sensor sends the four channels in a different order from the array: its words go to
  // entries 1, 0, 3 and 2. If the read fails, the zeros filled in above remain.
  if (channels && port.Read(reg514::kEvmBlackChannels, bytes, 8) == 0) {
    values[1] = S16(bytes);
    values[0] = S16(bytes + 2);
    values[3] = S16(bytes + 4);
    values[2] = S16(bytes + 6);
  }
  for (int i = 0; i < 5; ++i) DropImplausible(&values[i], i, "EVM");
}

// Only enabling pattern 7 or 8 is handled here; every other pattern, and every disable including
// that of 7 and 8, goes to the IMX414.
void CImageSensorIMX514::TestPatternSet(unsigned int pattern, bool enable) {
  CLogger::Print("IMX514: TestPatternSet idx %d - %d\n", pattern, enable);
  if (!enable || (pattern != 7 && pattern != 8)) {
    CImageSensorIMX414::TestPatternSet(pattern, enable);
    return;
  }
  TestWindowWrite();
  link.FlagSet(0);
  if (pattern == 7) {
    // The restart is needed only while streaming; the selection registers are written either way,
    // after the restart and its delay.
    if (streaming != 0) {
      CLogger::Print("PRBS7 selected. disable alpm, restart link training...\n");
      sendSensorConfig(std::size(kPrbs7Restart) / 2, kPrbs7Restart);
      ISP_delay(0, 2);
    }
    sendSensorConfig(std::size(kPrbs7Select) / 2, kPrbs7Select);
    return;
  }
  if (streaming != 0) {
    CLogger::Print("D102 selected. disable alpm, restart link training...\n");
    sendSensorConfig(std::size(kD102Restart) / 2, kD102Restart);
    ISP_delay(0, 2);
  }
  (void)port.Write(reg514::kPrbsA, 1, 2);
  (void)port.Write(reg514::kD102, 1, 2);
}

// Mode cannot return null here because the loop stays within its bound. A mode that was not parsed
// prints as zeros, and a SIFR mode prints its doubled height.
void CImageSensorIMX514::PrintModeTable() const {
  CLogger::Print("IMX514 Config Table: num %lu\n\n", static_cast<unsigned long>(kIMX514ModeCount));
  for (unsigned i = 0; i < kIMX514ModeCount; ++i) {
    const sCImageSensorConfig& m = *modes.Mode(i);
    CLogger::Print("index: %u\n", m.settingsIndex);
    CLogger::Print("   ID: %x\n", m.sensorId);
    CLogger::Print("width: %d\n", m.width);
    CLogger::Print("height: %d\n", m.height);
    CLogger::Print(" SIFR: %x\n", modes.Sifr(i) ? 1 : 0);
    CLogger::Print(" binW: %x\n", m.hBinning);
    CLogger::Print(" binH: %x\n", m.vBinning);
    // The low byte is stored first, so bytes 0 and 1 print as 0x100, a gain of 1.0 in 8.8.
    CLogger::Print(" gain: 0x%x\n", m.modeBytes[0] | m.modeBytes[1] << 8);
    CLogger::Print("max fps: %f\n", m.maxFrameRate / 256.0);
    CLogger::Print("min fps: %f\n", m.minFrameRate / 256.0);
    CLogger::Print("line length: %d\n", m.lineLength);
    CLogger::Print("frame length: %d\n", m.frameLength);
    CLogger::Print("pix clk: %u\n", m.pixelClock);
    CLogger::Print("black lvl: 0x%x\n", m.blackLevel);
    CLogger::Print("settle time: 0x%x\n", m.secondModeWord & 0xFF);
    CLogger::Print("lanes: %d\n", m.modeFlags);
    CLogger::Print("X offset: 0x%x\n", m.readoutX);
    CLogger::Print("Y offset: 0x%x\n", m.readoutY);
    CLogger::Print("clk divisor: 0x%x\n", m.masterClock);
    CLogger::Print("RAW format: %d\n\n", m.pixelFormat);
  }
}

uint64_t CImageSensorIMX514::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  constexpr uint64_t kConfigTable = 0xBEEF;
  switch (function) {
    case kConfigTable:
      PrintModeTable();
      return 0;
    default:
      return CImageSensorIMX414::SpecialFn(function, a, b, c);
  }
}
