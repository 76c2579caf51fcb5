// The IMX303's mode tables, readout windows and the small register lists that the driver Part
// gives whole.
#include "q6isp/drivers/SENSOR/IMX303/imx303_tables.h"

namespace {

constexpr uint32_t kMasterClock = 0x0100'0416;  ///< 1,056 MHz / 4 / 22 = 12 MHz.

// x and y are the top left corner, centred in 4096 x 3072: (4096 - 4032) / 2 = 32 and (3072 -
// 2304) / 2 = 384. Binned modes give the size after halving, so 2048 x 1152 covers 4096 x 2304.
struct ModeGeometry {
  uint16_t width, height;
  uint8_t binned;
  uint16_t x, y;
};
constexpr ModeGeometry kGeometry[CImageSensorIMX303::kModes] = {
    {4096, 3072, 0, 0, 0},   {4032, 3024, 0, 32, 24}, {4096, 2304, 0, 0, 384},
    {2048, 1152, 1, 0, 384}, {4032, 3024, 0, 32, 24}, {2048, 1152, 1, 0, 384},
    {4032, 3024, 0, 32, 24}, {4032, 3024, 0, 32, 24}};

// Rates are in 1/256 frame per second: 7672 is 29.97, where ES1 mode 0 has 801,600,000 / (4416 *
// 6048) = 30.01. Its minimum fits a frame of 65535 lines: 801,600,000 * 256 / (4416 * 65535) =
// 709.08, rounded up to 710.
struct ModeTiming {
  uint32_t lineLength, frameLength, pixelClock;
  uint16_t minRate, maxRate;
};

// Joins a mode's geometry with the timing of one sensor type. The mode also becomes settingsIndex,
// so the number passed has to match the row's place in the table.
constexpr sCImageSensorConfig Row(unsigned mode, ModeTiming t) {
  const ModeGeometry& g = kGeometry[mode];
  return {.sensorId = 0x303,
          .width = g.width,
          .height = g.height,
          .hBinning = g.binned,
          .vBinning = g.binned,
          .modeBytes = {0, 1},
          .maxFrameRate = t.maxRate,
          .minFrameRate = t.minRate,
          .lineLength = t.lineLength,
          .frameLength = t.frameLength,
          .pixelClock = t.pixelClock,
          .settingsIndex = mode,
          .blackLevel = 64,
          .secondModeWord = 5,
          .modeFlags = 1,
          .readoutX = g.x,
          .readoutY = g.y,
          .masterClock = kMasterClock,
          .pixelFormat = kFEPixelFormatRaw10};
}

constexpr CImageSensorIMX303::ReadoutWindow kFull{0, 4095, 0, 3071, 0, 0};
constexpr CImageSensorIMX303::ReadoutWindow kCentre{32, 4063, 24, 3047, 0, 0};
// The same rows as kCentre, but the columns run to the right edge: 4064 of them instead of 4032.
constexpr CImageSensorIMX303::ReadoutWindow kCentreWide{32, 4095, 24, 3047, 0, 0};
constexpr CImageSensorIMX303::ReadoutWindow kBand{0, 4095, 384, 2687, 0, 0};

// Address and value alternate, and order matters: 0x30EB takes 0x05, 0x0C, 0x05 and 0x09 in turn,
// so repeated addresses must not be merged or sorted.
constexpr uint16_t kAccess[] = {0x30EB, 0x05, 0x30EB, 0x0C, 0x300A, 0xFF,
                                0x300B, 0xFF, 0x30EB, 0x05, 0x30EB, 0x09};
constexpr uint16_t kPatchHeadPairs[] = {0xC000, 0x00, 0xC243, 0x05, 0xC243, 0x0C,
                                        0xC201, 0x00, 0xC202, 0x1C, 0xC203, 0x1D,
                                        0xC204, 0x1C, 0xC205, 0x10, 0xC206, 0x50};
// Closes what the head opens: 0xC000 is set to 0 first in the head and to 1 last here, with the
// swing register written in between.
constexpr uint16_t kPatchTailPairs[] = {0xC243, 0x05, 0xC243, 0x09, 0xC000, 0x01};

}  // namespace

const sCImageSensorConfig kIMX303Es1Configs[CImageSensorIMX303::kModes] = {
    Row(0, {4416, 6048, 801'600'000, 710, 7672}),  Row(1, {4416, 6048, 801'600'000, 710, 7672}),
    Row(2, {4416, 3024, 801'600'000, 710, 15344}), Row(3, {2320, 1440, 801'600'000, 1350, 61363}),
    Row(4, {7104, 3760, 801'600'000, 441, 7672}),  Row(5, {4416, 1520, 805'478'400, 710, 30689}),
    Row(6, {4416, 3248, 801'600'000, 710, 14336}), Row(7, {4416, 6048, 801'600'000, 710, 7672})};

// The clock is about double that of ES1, and so is the line in mode 0: 8376 / 1603.2 MHz = 5.22 us
// against 5.51 us.
const sCImageSensorConfig kIMX303ProductionConfigs[CImageSensorIMX303::kModes] = {
    Row(0, {8376, 6384, 1'603'200'000, 748, 7672}),
    Row(1, {8376, 6384, 1'603'200'000, 748, 7672}),
    Row(2, {8376, 3192, 1'603'200'000, 748, 15344}),
    Row(3, {4432, 1504, 1'603'200'000, 1414, 61363}),
    Row(4, {7104, 3760, 1'603'200'000, 882, 7672}),
    Row(5, {8376, 1592, 1'600'151'040, 748, 30689}),
    Row(6, {8376, 3248, 1'603'200'000, 748, 15104}),
    Row(7, {8376, 3192, 1'603'200'000, 748, 7672})};

// Binned modes 3 and 5 use the same band as mode 2, since these windows count sensor pixels before
// binning.
const CImageSensorIMX303::ReadoutWindow kIMX303Es1Readout[kIMX303Es1Windows] = {
    kFull, kCentre, kBand, kBand, kCentre, kBand, kCentre};
const CImageSensorIMX303::ReadoutWindow kIMX303ProductionReadout[kIMX303ProductionWindows] = {
    kFull, kCentre, kBand, kBand, kCentreWide, kBand, kCentreWide, kCentreWide, kCentreWide};

const sSensorRegCfgSet kIMX303AccessSequence = RegCfgSetOf(kAccess);
const sSensorRegCfgSet kIMX303PatchHead = RegCfgSetOf(kPatchHeadPairs);
const sSensorRegCfgSet kIMX303PatchTail = RegCfgSetOf(kPatchTailPairs);

// Registers 0x0174, 0x0176, 0x015C, 0x015E, 0x0160, 0x0162, 0x0178, 0x017A, 0x0164, 0x0166, a
// byte each, most significant first.
const sRegSearchEntry kIMX303ReadoutSearch[kIMX303ReadoutSearchEntries] = {
    {0x0174, 0, 0},  {0x0175, 1, 0},  {0x0176, 2, 0},  {0x0177, 3, 0},  {0x015C, 4, 0},
    {0x015D, 5, 0},  {0x015E, 6, 0},  {0x015F, 7, 0},  {0x0160, 8, 0},  {0x0161, 9, 0},
    {0x0162, 10, 0}, {0x0163, 11, 0}, {0x0178, 12, 0}, {0x0179, 13, 0}, {0x017A, 14, 0},
    {0x017B, 15, 0}, {0x0164, 16, 0}, {0x0165, 17, 0}, {0x0166, 18, 0}, {0x0167, 19, 0}};
