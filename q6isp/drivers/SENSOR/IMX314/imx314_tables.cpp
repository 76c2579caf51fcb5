// The IMX314 and IMX354 tables that the module maker gives.
#include "q6isp/drivers/SENSOR/IMX314/imx314_tables.h"

namespace imx314 {
namespace {

// Holds fixed data for two related sensors, as rows that readers take by position, so reordering a
// table changes what an index means. Mode() builds the mode rows at compile time and fills in the
// fields that are equal in all of them. Array lengths come from the header's constants: a list
// that is too short still compiles and is padded with zeros, which in a register list would become
// writes to register 0.
constexpr uint32_t kMasterClock = 0x0100'0416;

// Rates are frames per second times 256. At line length 4616 and frame length 2528, 349,714,284 /
// (4616 x 2528) is about 29.97, giving 7672. The minimum matches the longest 16-bit frame length,
// rounded up: 349,714,284 / (4616 x 65,535) x 256 gives 296.
constexpr sCImageSensorConfig Mode(uint32_t id, uint16_t width, uint16_t height, uint8_t vBinning,
                                   uint16_t maxRate, uint16_t minRate, uint32_t lineLength,
                                   uint32_t frameLength, uint32_t settings, uint16_t x,
                                   uint16_t y) {
  return {.sensorId = id,
          .width = width,
          .height = height,
          .hBinning = 0,
          .vBinning = vBinning,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = minRate,
          .lineLength = lineLength,
          .frameLength = frameLength,
          .pixelClock = kPixelClock,
          .settingsIndex = settings,
          .blackLevel = 64,
          .secondModeWord = 5,
          .modeFlags = 1,
          .readoutX = x,
          .readoutY = y,
          .masterClock = kMasterClock,
          .pixelFormat = kFEPixelFormatRaw10};
}

}  // namespace

const sCImageSensorConfig _IMX314_Configs[kModeCount] = {
    Mode(0x314, 3856, 2340, 0, 7672, 297, 4608, 2532, 0, 0, 0),
    Mode(0x314, 3120, 2336, 0, 7672, 297, 4608, 2532, 1, 368, 2),
    Mode(0x314, 3840, 2160, 0, 7672, 289, 4736, 2532, 2, 8, 44),
    Mode(0x314, 3088, 2320, 0, 7672, 296, 4616, 2528, 3, 384, 10),
    Mode(0x314, 3088, 1170, 1, 15344, 296, 4616, 1264, 4, 384, 10),
};

// The settings index repeats the row number. The binned last row halves the frame length, 2528 to
// 1264, which doubles the maximum rate from 7672 to 15344.
const sCImageSensorConfig _IMX314_ES2_Configs[kModeCount] = {
    Mode(0x314, 3856, 2340, 0, 7672, 296, 4616, 2528, 0, 0, 0),
    Mode(0x314, 3120, 2336, 0, 7672, 296, 4616, 2528, 1, 368, 2),
    Mode(0x314, 3840, 2160, 0, 7672, 296, 4616, 2528, 2, 8, 44),
    Mode(0x314, 3088, 2320, 0, 7672, 296, 4616, 2528, 3, 384, 10),
    Mode(0x314, 3856, 1170, 1, 15344, 296, 4616, 1264, 4, 8, 44),
};

// Timing equals the IMX314 ES2 table; besides the id, only the read-out origins of modes 2 and 4
// differ.
const sCImageSensorConfig _IMX354_ES2_Configs[kModeCount] = {
    Mode(0x354, 3856, 2340, 0, 7672, 296, 4616, 2528, 0, 0, 0),
    Mode(0x354, 3120, 2336, 0, 7672, 296, 4616, 2528, 1, 368, 2),
    Mode(0x354, 3840, 2160, 0, 7672, 296, 4616, 2528, 2, 8, 88),
    Mode(0x354, 3088, 2320, 0, 7672, 296, 4616, 2528, 3, 384, 10),
    Mode(0x354, 3856, 1170, 1, 15344, 296, 4616, 1264, 4, 0, 0),
};

// Ends are inclusive: 0 to 3855 is 3856 columns. There are seven rows for five modes, so a row
// number here is not simply a mode number.
const sReadoutWindow kEs1ReadoutWindows[kEs1Windows] = {
    {0, 3855, 0, 2339, 0, 0}, {368, 3855, 0, 2339, 0, 0}, {8, 3855, 88, 2255, 0, 0},
    {0, 3855, 0, 2339, 0, 0}, {368, 3855, 0, 2339, 0, 0}, {0, 3855, 84, 2257, 0, 0},
    {0, 3855, 0, 2339, 0, 0},
};

const sReadoutWindow kEs2ReadoutWindows[kEs2Windows] = {
    {0, 3855, 0, 2339, 0, 0},    {368, 3855, 0, 2339, 0, 2}, {8, 3855, 88, 2255, 0, 0},
    {384, 3855, 0, 2331, 0, 10}, {0, 3855, 0, 2339, 0, 0},
};

// With the 12 MHz input clock and divider 12, the multiplier is the link frequency in MHz: 1555
// gives 1555 MHz. Rows are not sorted by frequency.
const sMipiFreq _IMX314_MIPI_Freq_10[kMipiFreqCount] = {
    {12, 1555}, {12, 1546}, {12, 1552}, {12, 1584}, {12, 1585}, {12, 1586},
    {12, 1588}, {12, 1590}, {12, 1591}, {12, 1592}, {12, 1593}, {12, 1543},
    {12, 1582}, {12, 1570}, {12, 1569}, {12, 1532}, {12, 1545},
};
const sMipiFreq _IMX354_MIPI_Freq_10[kMipiFreqCount] = {
    {12, 1555}, {12, 1546}, {12, 1552}, {12, 1584}, {12, 1585}, {12, 1586},
    {12, 1588}, {12, 1590}, {12, 1591}, {12, 1592}, {12, 1593}, {12, 1543},
    {12, 1582}, {12, 1570}, {12, 1569}, {12, 1532}, {12, 1545},
};
// 12 MHz x 1464 / 11 is about 1597.09 MHz.
const sMipiFreq _IMX314_MIPI_Freq_12[1] = {{11, 1464}};
const sMipiFreq _IMX314_MIPI_Freq_14[1] = {{11, 1464}};

// The frequencies are kPixelClock / 14 and / 16, rounded down, so they must follow a change of
// that clock.
const sChargePumpFreq _IMX314_ChargePump_Freq[kChargePumpCount] = {{5, {}, 24'979'591},
                                                                   {6, {}, 21'857'142}};
const sChargePumpFreq _IMX354_ChargePump_Freq[kChargePumpCount] = {{5, {}, 24'979'591},
                                                                   {6, {}, 21'857'142}};

// Both maps share one field order; entry 3 is at offset 0 here and at 2 in the other. Offset 759
// needs the 16-bit type.
const uint16_t kMapVersion3[kMapFields] = {0, 1, 2, 0,  16,  17, 3,  4,  5,
                                           6, 7, 8, 64, 759, 32, 48, 49, 288};
const uint16_t kMapVersion240[kMapFields] = {0, 1,  3,  2,  4,  5,  10, 6,  7,
                                             8, 14, 15, 19, 63, 71, 80, 81, 96};

// Unbinned frame: integration 0x09DC = 2524 lines, frame length 2528, heights 2340.
const unsigned short kTableA[kTableAPairs * 2] = {
    0x015E, 0x09,   0x015F, 0xDC,   0x0166, 0x09,   0x0167, 0xE0,   0x0176, 0x09,   0x0177,
    0x24,   0x017D, 0x00,   0x018C, 0x09,   0x018D, 0x24,   0x0626, 0x09,   0x0627, 0x24,
};
// Covers the same registers as kTableA, so either list fully replaces the other. Integration is
// 1260, again 4 lines below the frame length of 1264.
const unsigned short kTable4[kTable4Pairs * 2] = {
    0x015E, 0x04,   0x015F, 0xEC,   0x0166, 0x04,   0x0167, 0xF0,   0x0176, 0x04,   0x0177,
    0x92,   0x017D, 0x01,   0x018C, 0x04,   0x018D, 0x92,   0x0626, 0x04,   0x0627, 0x92,
};
const unsigned short kImx354RevisionSettings[kImx354RevisionPairs * 2] = {
    0x4D10, 0x8A, 0x4D16, 0x30, 0x4E8C, 0x30, 0x4E8D, 0x8A,
    0x4E94, 0x38, 0x4E95, 0x09, 0x4E96, 0x38, 0x4E97, 0x09,
};

}  // namespace imx314
