// The OV9762's board sets, gain steps and the lists its maker gives.
#include "q6isp/drivers/SENSOR/OV9762/ov9762_tables.h"

namespace ov9762 {

const sMipiFreq OV9762_MIPI_Freq_R38[8] = {
    {0x9902, 961'224'490}, {0x9E02, 991'836'735}, {0xAE07, 871'836'735}, {0xDB03, 910'204'082},
    {0x9702, 948'979'592}, {0xB307, 896'326'531}, {0xDE03, 922'448'980}, {0xBB07, 935'510'204},
};
const sMipiFreq OV9762_MIPI_Freq_R47[16] = {
    {0xE403, 951'794'848}, {0x4A01, 959'999'976}, {0x4901, 947'692'284}, {0xDC03, 918'974'336},
    {0x4601, 910'769'208}, {0xD903, 906'666'644}, {0xD303, 882'051'260}, {0xD603, 894'358'952},
    {0xD003, 869'743'568}, {0x4201, 861'538'440}, {0xCD03, 857'435'876}, {0xEE03, 992'820'488},
    {0xEA03, 974'769'206}, {0xEB03, 980'512'796}, {0x4D01, 996'923'052}, {0x9902, 966'153'822},
};
const sMipiFreq OV9762_MIPI_Freq_V63S[16] = {
    {0xE403, 951'794'848}, {0x4A01, 959'999'976}, {0x4901, 947'692'284}, {0xDC03, 918'974'336},
    {0x4601, 910'769'208}, {0xD903, 906'666'644}, {0xD303, 882'051'260}, {0xD603, 894'358'952},
    {0xD003, 869'743'568}, {0x4201, 861'538'440}, {0xCD03, 857'435'876}, {0xEE03, 992'820'488},
    {0xEA03, 974'769'206}, {0xEB03, 980'512'796}, {0x4D01, 996'923'052}, {0x9902, 966'153'822},
};
const sMipiFreq OV9762_MIPI_Freq_V63[15] = {
    {0xC607, 989'387'755}, {0xC307, 974'693'878}, {0x4D01, 991'836'735}, {0x9902, 961'224'490},
    {0x7005, 946'938'776}, {0x9302, 924'489'796}, {0xDB03, 910'204'082}, {0x4C01, 979'591'837},
    {0xC107, 964'897'959}, {0xE503, 951'020'408}, {0xC707, 994'285'714}, {0x9702, 948'979'592},
    {0xEB03, 975'510'204}, {0x7205, 963'265'306}, {0xB607, 911'020'408},
};

namespace {

struct ModeShape {
  uint16_t width, height;
  uint8_t binning;
  uint8_t further[2];
  uint16_t x, y;
};
constexpr ModeShape kShapes[kModeCount] = {
    {1280, 960, 0, {0, 1}, 48, 0},   {1376, 776, 0, {0, 1}, 0, 92}, {640, 360, 0, {0, 1}, 0, 0},
    {640, 360, 0, {0, 1}, 368, 300}, {1376, 960, 0, {0, 1}, 0, 0},  {640, 480, 1, {128, 0}, 48, 0},
};

constexpr sCImageSensorConfig Mode(size_t index, uint32_t frameLength, uint32_t pixelClock,
                                   uint16_t minRate, uint32_t clock) {
  const ModeShape& s = kShapes[index];
  return {.sensorId = 0x9762,
          .width = s.width,
          .height = s.height,
          .hBinning = s.binning,
          .vBinning = s.binning,
          .modeBytes = {s.further[0], s.further[1]},
          .maxFrameRate = 7672,
          .minFrameRate = minRate,
          .lineLength = 1864,
          .frameLength = frameLength,
          .pixelClock = pixelClock,
          .settingsIndex = static_cast<uint32_t>(index),
          .blackLevel = 16,
          .secondModeWord = 15,
          .modeFlags = 0,
          .readoutX = s.x,
          .readoutY = s.y,
          .masterClock = clock,
          .pixelFormat = kFEPixelFormatRaw10};
}

constexpr uint32_t kClockR38 = 59'693'878;
constexpr uint32_t kClock60 = 60'000'000;
constexpr uint32_t kClockV63 = 65'816'327;

constexpr sCImageSensorConfig kModesR38[kModeCount] = {
    Mode(0, 1068, kClockR38, 256, 1820), Mode(1, 1068, kClockR38, 256, 1820),
    Mode(2, 1068, kClockR38, 256, 1820), Mode(3, 1068, kClockR38, 256, 1820),
    Mode(4, 1068, kClockR38, 256, 1820), Mode(5, 1068, kClockR38, 256, 1820),
};
constexpr sCImageSensorConfig kModes60[kModeCount] = {
    Mode(0, 1074, kClock60, 256, 1306), Mode(1, 1074, kClock60, 256, 1306),
    Mode(2, 1074, kClock60, 256, 1306), Mode(3, 1074, kClock60, 256, 1306),
    Mode(4, 1074, kClock60, 256, 1306), Mode(5, 1074, kClock60, 256, 1306),
};
constexpr sCImageSensorConfig kModesV63[kModeCount] = {
    Mode(0, 1178, kClockV63, 276, 1820), Mode(1, 1178, kClockV63, 276, 1820),
    Mode(2, 1178, kClockV63, 276, 1820), Mode(3, 1178, kClockV63, 276, 1820),
    Mode(4, 1178, kClockV63, 276, 1820), Mode(5, 1178, kClockV63, 276, 1820),
};

constexpr unsigned short kTimingR38[kTimingPairs * 2] = {0x0340, 0x04, 0x0341, 0x2C,
                                                         0x30B3, 0x99, 0x3091, 0x27};
constexpr unsigned short kTiming60[kTimingPairs * 2] = {0x0340, 0x04, 0x0341, 0x32,
                                                        0x30B3, 0x99, 0x3091, 0x27};
constexpr unsigned short kTimingV63[kTimingPairs * 2] = {0x0340, 0x04, 0x0341, 0x9A,
                                                         0x30B3, 0x99, 0x3091, 0x2B};

constexpr BoardSet kSetR38{OV9762_MIPI_Freq_R38, 8, kModesR38, kTimingR38};
constexpr BoardSet kSetR47{OV9762_MIPI_Freq_R47, 16, kModes60, kTiming60};
constexpr BoardSet kSetV63S{OV9762_MIPI_Freq_V63S, 16, kModes60, kTiming60};
constexpr BoardSet kSetV63{OV9762_MIPI_Freq_V63, 15, kModesV63, kTimingV63};

}  // namespace

const BoardSet& BoardSetOf(uint32_t board) {
  switch (board) {
    case 17:
      return kSetR38;
    case 132:
      return kSetR47;
    case 35:
    case 36:
    case 44:
    case 45:
      return kSetV63S;
    default:
      return kSetV63;
  }
}

const sensor_kit::GainStep kGainTable[kGainSteps] = {
    {16, 256},   {17, 272},   {18, 290},   {19, 305},   {20, 327},   {21, 341},   {22, 356},
    {23, 371},   {24, 387},   {25, 403},   {26, 413},   {27, 436},   {28, 450},   {29, 477},
    {30, 483},   {31, 499},   {32, 517},   {33, 560},   {35, 585},   {37, 618},   {39, 650},
    {41, 675},   {43, 707},   {45, 755},   {47, 779},   {49, 811},   {51, 843},   {53, 875},
    {55, 907},   {57, 939},   {59, 979},   {61, 1001},  {63, 1029},  {65, 1100},  {69, 1167},
    {73, 1231},  {77, 1289},  {81, 1361},  {85, 1418},  {89, 1481},  {93, 1554},  {97, 1624},
    {101, 1685}, {105, 1749}, {109, 1803}, {113, 1877}, {117, 1937}, {121, 2001}, {125, 2041},
    {129, 2178}, {137, 2311}, {145, 2440}, {153, 2567}, {161, 2699}, {169, 2820}, {177, 2948},
    {185, 3087}, {193, 3211}, {201, 3338}, {209, 3471}, {217, 3589}, {225, 3718}, {233, 3842},
    {241, 3963},
};

const unsigned short kTemperatureSettings[7 * 2] = {0x4D00, 0x04,   0x4D01, 0x50,   0x4D02,
                                                    0xFE,   0x4D03, 0x05,   0x4D04, 0x70,
                                                    0x4D05, 0xA2,   0x4D07, 0x00};
const unsigned short kTemperatureCalibrated[1 * 2] = {0x4D07, 0x04};

}  // namespace ov9762
