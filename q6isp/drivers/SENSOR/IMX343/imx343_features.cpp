// IMX343: black-level read-outs and clamp, the on-chip temperature, the test patterns (colour
// bars, solid colours and the LPDP link patterns PN31, PRBS7 and D10.2) and the numbered debug
// actions of DbgLevelSet.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX343/imx343_features";
// Readings from -64 to 64 inclusive are kept; 65 or -65 already counts as out of range and becomes
// 0 in ReadLevels.
constexpr int kBlackLevelLimit = 64;
// Four colours at indices 0 to 3 plus the total at index 4, so every array handed to the
// black-level readers must have room for five ints.
constexpr size_t kSamples = 5;

// The values TestPatternSet branches on. A number outside this list goes to the kTestPattern
// register unchanged, cut to 16 bits. Value 0 is also what TestPatternOff leaves in
// currentTestPattern, so that field alone can't tell colour bars from no pattern.
enum Pattern : unsigned {
  kColourBars = 0,
  kSolidFirst = 1,
  kSolidLast = 4,
  kPattern5 = 5,
  kPN31 = 6,
  kPRBS7 = 7,
  kD10_2 = 8,
};

struct Solid {
  uint16_t red, greenRed, blue, greenBlue;
};
// Indexed by pattern minus kSolidFirst: 1 is mid grey, 2 red, 3 green on both green channels, 4
// blue. Pattern 3, for instance, takes index 2 and gives 0, 1023, 0, 1023. The fields follow the
// order of Solid, with blue between the two greens.
constexpr Solid kSolids[4] = {
    {512, 512, 512, 512}, {1023, 0, 0, 0}, {0, 1023, 0, 1023}, {0, 0, 1023, 0}};

struct Write {
  uint16_t reg;
  uint8_t value;
};
// Written from first to last, so the order of the entries is the order on the bus and 0xB903 comes
// last.
constexpr Write kPN31On[] = {{0xB910, 2}, {0xB911, 1}, {0xB913, 1},
                             {0xB93B, 1}, {0xB93F, 1}, {0xB903, 1}};
// The same registers in the same order as kPN31On. 0xB93F keeps the value 1 here while the other
// five go to 0.
constexpr Write kPN31Off[] = {{0xB910, 0}, {0xB911, 0}, {0xB913, 0},
                              {0xB93B, 0}, {0xB93F, 1}, {0xB903, 0}};

// Takes two bytes, high byte first, and lets the cast to 16 bits supply the sign: 0xFF 0xF6 gives
// -10 and 0x00 0x40 gives 64. The caller must provide two readable bytes.
int32_t SignExtend16(const uint8_t* bytes) {
  return static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

// Black level.

uint32_t CImageSensorIMX343::BlackLevelClampEnable(bool on) {
  // Both branches only queue their writes; the SendNow at the end sends them together. Switching
  // off also sets kBlackLevelClamp2, which switching on does not write.
  if (on) {
    (void)OneByteUpdateQueue(imx343::reg::kBlackLevelClamp1, 0x20);
    (void)OneByteUpdateQueue(imx343::reg::kBlackLevelClamp3, 0x11);
  } else {
    (void)OneByteUpdateQueue(imx343::reg::kBlackLevelClamp1, 0x21);
    (void)OneByteUpdateQueue(imx343::reg::kBlackLevelClamp3, 0x10);
    (void)OneByteUpdateQueue(imx343::reg::kBlackLevelClamp2, 0x08);
  }
  // Only the result of sending reaches the caller; the results of the queue calls are dropped.
  return SendNow();
}

namespace {
/// out[4] the total, out[1], out[0], out[3], out[2] the four colours in read order; values
/// outside ±64 are dropped with `warning`.
template <typename Driver>
void ReadLevels(Driver& driver, CSMBusController* bus, uint8_t address, uint16_t totalReg,
                uint16_t coloursReg, int* out, bool total, bool colours, const char* warning,
                int debugLevel) {
  // One buffer serves both reads, two bytes for the total and eight for the colours, so the total
  // must be decoded before the colours are read. It starts at zero because the results of the
  // reads are ignored.
  uint8_t bytes[8] = {};
  // Cleared before the test, so that a total nobody asked for comes back as 0; the colours below
  // are treated the same way.
  out[4] = 0;
  if (total) {
    (void)imx343::bus::Read(bus, address, totalReg, bytes, 2);
    out[4] = SignExtend16(bytes);
  }
  for (size_t i = 0; i < 4; ++i) out[i] = 0;
  if (colours) {
    (void)imx343::bus::Read(bus, address, coloursReg, bytes, 8);
    // The bytes arrive in pairs that are swapped on the way into the array: 00 05 00 06 00 07 00
    // 08 ends up as out = 6, 5, 8, 7.
    out[1] = SignExtend16(bytes);
    out[0] = SignExtend16(bytes + 2);
    out[3] = SignExtend16(bytes + 4);
    out[2] = SignExtend16(bytes + 6);
  }
  for (size_t i = 0; i < kSamples; ++i) {
    // The limit applies to the total as well as to the colours. A reading of 70 is replaced by 0,
    // which the caller can't tell from a true zero.
    if (out[i] < -kBlackLevelLimit || out[i] > kBlackLevelLimit) {
      // The debug level decides only whether the drop is logged; the value is zeroed either way.
      if (debugLevel >= vrn::kWarningLevel) {
        // The warning text is used as a format and must take exactly two ints, the index and then
        // the dropped value.
        CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__, warning, static_cast<int>(i),
                       out[i]);
      }
      out[i] = 0;
    }
  }
  (void)driver;
}
}  // namespace

// Fills five ints through ReadLevels from the EVM registers. With a null array there is no bus
// traffic at all.
void CImageSensorIMX343::ReadEVMBlackLevel(int* out, bool total, bool colours) {
  if (out == nullptr) return;
  ReadLevels(*this, busController, address, imx343::reg::kBlackLevelEvmTotal,
             imx343::reg::kBlackLevelEvmColours, out, total, colours,
             "BlkAvg EVM data dropped (color=%d read=%d)\n", DbgLevelGet());
}

// The two arrays are handled independently: a null main skips only the first part. The flags total
// and colours apply to main alone, while the SIFR part reads all five values whenever withSifr is
// set.
void CImageSensorIMX343::ReadBlackLevel(int* main, int* sifr, bool total, bool colours,
                                        bool withSifr) {
  if (main != nullptr) {
    ReadLevels(*this, busController, address, imx343::reg::kBlackLevelTotal,
               imx343::reg::kBlackLevelColours, main, total, colours,
               "BlkAvg EV0 data dropped (color=%d read=%d)\n", DbgLevelGet());
  }
  if (sifr == nullptr) return;
  // Cleared before withSifr is looked at, so a caller who passes an array without asking for SIFR
  // gets zeros and not old contents.
  for (size_t i = 0; i < kSamples; ++i) sifr[i] = 0;
  if (!withSifr) return;
  // Sign byte, then the magnitude's two bytes; a non-zero sign byte sets bits 31-16.
  const auto value = [](const uint8_t* triple) {
    // The bytes 01 FF F6 give 0xFFFFFFF6, which is -10, and 00 00 0A gives 10. The sign byte adds
    // no magnitude of its own.
    const uint32_t magnitude = uint32_t{triple[1]} << 8 | triple[2];
    return static_cast<int>(triple[0] != 0 ? magnitude | 0xFFFF'0000U : magnitude);
  };
  uint8_t bytes[12] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrBlackLevelTotal, bytes, 3);
  // Decoded before the next read reuses the buffer. Unlike the values from ReadLevels, the SIFR
  // values are not held to the limit of 64.
  sifr[4] = value(bytes);
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrBlackLevelColours, bytes, 12);
  // The same swapped colour order as in ReadLevels, but with three bytes for each value.
  sifr[1] = value(bytes);
  sifr[0] = value(bytes + 3);
  sifr[3] = value(bytes + 6);
  sifr[2] = value(bytes + 9);
}

// Temperature.

float CImageSensorIMX343::SensorTemperatureReadGet() {
  // An idle sensor is read only if idleTemperatureAllowed is set. Otherwise the last converted
  // value is returned without touching the bus.
  if (streaming == 0) {
    if (idleTemperatureAllowed == 0) return floatTemperature;
    // Generation 1 gets the whole access sequence before the idle enable is written. Nothing
    // remembers that this was done, so it is repeated on each idle call.
    if (generation == 1) {
      for (const imx343::AccessWrite& w : imx343::kAccessSequence) {
        (void)RegOneByteUpdate(w.reg, w.value);
      }
      (void)RegOneByteUpdate(imx343::reg::kIdleTemperatureEnable, 0x02);
    }
  }
  uint8_t code = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kTemperature, &code, 1);
  if (code == 255) {
    for (const uint16_t reg : {0x5408, 0x5409, 0x540A, 0x540B, 0x0400, 0x0401}) {
      (void)imx343::bus::Read(busController, address, reg, &code, 1);
    }
  }
  // A linear scale: code 0 gives -9.0, 127 gives 43.5 and 254 gives 96.0.
  floatTemperature = static_cast<float>(code) * 105.0F / 254.0F - 9.0F;
  // The integer copy is cut towards zero, so 43.5 is stored as 43 and -8.6 as -8.
  temperature = static_cast<int16_t>(floatTemperature);
  (void)RegOneByteUpdate(imx343::reg::kTemperatureLatch, 0x01);
  return floatTemperature;
}

// Test patterns.

void CImageSensorIMX343::TestPatternSet(unsigned int pattern, bool on) {
  // When switching off, the pattern argument is ignored: TestPatternOff goes by
  // currentTestPattern.
  if (!on) {
    TestPatternOff();
    return;
  }
  // PN31 has to be undone while currentTestPattern still names it, because TestPatternOff picks
  // its undo writes by that field. After the assignment below, the link registers of kPN31On would
  // stay set.
  if (currentTestPattern == kPN31 && pattern != kPN31) {
    TestPatternOff();
    ISP_delay(0, 60);
  }
  currentTestPattern = pattern;
  if (pattern == kColourBars) {
    (void)RegOneWordUpdate(imx343::reg::kTestPattern, 2);
  } else if (pattern >= kSolidFirst && pattern <= kSolidLast) {
    // The four colour levels are written before kTestPattern selects the solid pattern, so the
    // levels are in place by then.
    const Solid& s = kSolids[pattern - kSolidFirst];
    (void)RegOneWordUpdate(imx343::reg::kSolidRed, s.red);
    (void)RegOneWordUpdate(imx343::reg::kSolidGreenRed, s.greenRed);
    (void)RegOneWordUpdate(imx343::reg::kSolidBlue, s.blue);
    (void)RegOneWordUpdate(imx343::reg::kSolidGreenBlue, s.greenBlue);
    (void)RegOneWordUpdate(imx343::reg::kTestPattern, 1);
  } else if (pattern == kPattern5) {
    (void)RegOneWordUpdate(imx343::reg::kTestPattern, 256);
  } else if (pattern == kPN31) {
    CLogger::Print("PN31 selected.\n");
    ISP_delay(0, 300);
    // PN31 is made entirely by these link registers; this branch does not write kTestPattern.
    for (const Write& w : kPN31On) (void)RegOneByteUpdate(w.reg, w.value);
  } else if (pattern == kPRBS7 || pattern == kD10_2) {
    LinkTestPattern(pattern);
  } else {
    (void)RegOneWordUpdate(imx343::reg::kTestPattern, static_cast<uint16_t>(pattern));
  }
}

// Treats anything other than kPRBS7 as D10.2, so the caller must pass only those two values, as
// TestPatternSet does.
void CImageSensorIMX343::LinkTestPattern(unsigned int pattern) {
  const bool prbs = pattern == kPRBS7;
  // Without a running stream nothing is written; the refusal shows only in the printed text.
  if (streaming == 0) {
    CLogger::Print(prbs ? "PRBS7 Test Pattern not available unless streaming started.\n"
                        : "D10.2 Test Pattern not available unless streaming started.\n");
    return;
  }
  CLogger::Print(prbs ? "PRBS7 selected. Issue propertywrite (ch) 0x500 0\n"
                      : "D10.2 selected. Issue propertywrite (ch) 0x500 0\n");
  if (prbs) (void)RegOneByteUpdate(imx343::reg::kPrbsControl, 0x0F);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, 0);
  (void)RegOneByteUpdate(imx343::reg::kLpdpFrequencyUpdate, 1);
  (void)RegOneWordUpdate(imx343::reg::kTestPattern, 256);
  // Built on each call because the last entry depends on the pattern: 0x0F for PRBS7, 0 for D10.2.
  const Write setup[] = {{0xA594, 1},
                         {0xA707, 0},
                         {0xA717, 0},
                         {0xA71F, 0},
                         {0xA0E2, 7},
                         {0xA0E3, 0xE0},
                         {0xA509, static_cast<uint8_t>(prbs ? 0x0F : 0)}};
  for (const Write& w : setup) (void)RegOneByteUpdate(w.reg, w.value);
  // The value goes to four registers spaced 0x10 apart, 0xA543 to 0xA573. All four are written
  // before 0xA544 to 0xA574 are set to 1.
  const uint8_t lane = prbs ? 6 : 1;
  const Write lanes[] = {{0xA543, lane}, {0xA553, lane}, {0xA563, lane},
                         {0xA573, lane}, {0xA703, 0},    {0xA544, 1},
                         {0xA554, 1},    {0xA564, 1},    {0xA574, 1}};
  for (const Write& w : lanes) {
    // The wait comes before each write, the first included, so the nine entries take nine waits.
    ISP_delay(0, 100);
    (void)RegOneByteUpdate(w.reg, w.value);
  }
}

// The pattern register is cleared in every case. The link registers are restored only for the
// recorded pattern, and only while streaming.
void CImageSensorIMX343::TestPatternOff() {
  (void)RegOneWordUpdate(imx343::reg::kTestPattern, 0);
  if (currentTestPattern == kPN31 && streaming != 0) {
    CLogger::Print("PN31 deselected.\n");
    ISP_delay(0, 300);
    for (const Write& w : kPN31Off) (void)RegOneByteUpdate(w.reg, w.value);
  }
  if ((currentTestPattern == kPRBS7 || currentTestPattern == kD10_2) && streaming != 0) {
    CLogger::Print("PRBS7/10.2 deselected.\n");
    (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550, 1);
    (void)RegOneByteUpdate(imx343::reg::kLpdpFrequencyUpdate, 1);
    (void)RegOneWordUpdate(imx343::reg::kTestPattern, 0);
    // 0xA707 and 0xA71F go back to 0x0F, where LinkTestPattern had put 0.
    const Write clear[] = {{0xA594, 0}, {0xA707, 0x0F}, {0xA71F, 0x0F},
                           {0xA0E2, 0}, {0xA0E3, 0},    {0xA509, 0}};
    for (const Write& w : clear) (void)RegOneByteUpdate(w.reg, w.value);
    const Write lanes[] = {{0xA543, 0}, {0xA553, 0}, {0xA703, 0x0F}, {0xA544, 0}, {0xA554, 0}};
    for (const Write& w : lanes) {
      ISP_delay(0, 100);
      (void)RegOneByteUpdate(w.reg, w.value);
    }
  }
  // With the record cleared, a second call does no more than write kTestPattern again.
  currentTestPattern = 0;
}

// Debug actions.

int CImageSensorIMX343::DbgLevelSet(int level) {
  // The numbers handled here are actions, not levels: they leave the debug level as it is and
  // return the current one. Any other number goes to the base class.
  switch (level) {
    case 190:
    case 191: {
      // 190 selects mode 1 and 191 mode 0. The mode is only stored; StreamingStart without
      // arguments compares it with kSyncSlave.
      const int mode = level == 190 ? 1 : 0;
      syncMode = static_cast<eImageSensorMultiSync>(mode);
      CLogger::Print("%s: SyncMode %d\n", "DbgLevelSet", mode);
      return DbgLevelGet();
    }
    // These two do nothing, but listing them keeps them from being passed on to the base class.
    case 102:
    case 103:
      return DbgLevelGet();
    case 104:
      PrintFocusCalibration();
      return DbgLevelGet();
    default:
      return CImageSensor::DbgLevelSet(level);
  }
}

void CImageSensorIMX343::PrintFocusCalibration() {
  const uint32_t project = GetProjectID();
  // Projects 23 and 25 print as Wide, 24 and 26 as Tele. Any other project still gets the full
  // print-out, labelled with a question mark.
  const char* label = project == 23 || project == 25   ? "Wide"
                      : project == 24 || project == 26 ? "Tele"
                                                       : "?";
  uint16_t infinity = 0, macro = 0;
  // moduleRecord is dereferenced here, so it must be set before action 104 is used.
  imx343::module_info::FocusLimits(*moduleRecord, &infinity, &macro);
  CLogger::Print("\n");
  CLogger::Print("%s AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC: %8d\n", label,
                 int{infinity});
  CLogger::Print("%s AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:      %8d\n", label,
                 int{macro});
  // The APS calibration is optional; without it only the two focus limits are printed.
  if (pApsCalData != nullptr) {
    const q6isp::sApsCalData& a = *pApsCalData;
    CLogger::Print("%s AF Infinity Down peak (pINFD) 11 bit unsigned DAC:        %8d\n", label,
                   int{a.infdPeak});
    CLogger::Print("%s AF Macro Up peak (pMCUP) 11 bit unsigned DAC:             %8d\n", label,
                   int{a.mcupPeak});
    CLogger::Print("%s APS_sensor_infinity_temp:                                 %8.8f\n", label,
                   double{a.tableChartTemp[0]});
    CLogger::Print("%s APS_sensor_macro_temp:                                    %8.8f\n", label,
                   double{a.tableChartTemp[1]});
    CLogger::Print("%s APS_infinity_ChartDistance:                               %8.8f\n", label,
                   double{a.tableChartDistance});
    CLogger::Print("%s APS_macro_ChartDistance:                                  %8.8f\n", label,
                   double{a.PFL_chart_distance});
    CLogger::Print("%s vcm sag                                                   %8.8f\n", label,
                   double{a.vcmHigherPrecision});
  }
  CLogger::Print("\n");
}
