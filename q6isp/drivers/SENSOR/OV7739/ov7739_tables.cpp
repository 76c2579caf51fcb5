// The OV7739's and OV7736's modes and analogue gain steps.
#include "q6isp/drivers/SENSOR/OV7739/ov7739_tables.h"

namespace ov7739 {
namespace {

constexpr sCImageSensorConfig Mode(uint32_t id, uint16_t width, uint16_t height, uint16_t maxRate,
                                   uint16_t minRate, uint32_t lineLength, uint32_t frameLength,
                                   uint32_t pixelClock, uint32_t settings, uint16_t x, uint16_t y,
                                   uint32_t clock) {
  return {.sensorId = id,
          .width = width,
          .height = height,
          .hBinning = 0,
          .vBinning = 0,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = minRate,
          .lineLength = lineLength,
          .frameLength = frameLength,
          .pixelClock = pixelClock,
          .settingsIndex = settings,
          .blackLevel = 16,
          .secondModeWord = 4,
          .modeFlags = 0,
          .readoutX = x,
          .readoutY = y,
          .masterClock = clock,
          .pixelFormat = kFEPixelFormatRaw10};
}

}  // namespace

const sCImageSensorConfig kConfigs[kModeCount] = {
    Mode(0x7739, 640, 480, 512, 256, 2046, 2969, 12'149'148, 1, 8, 8, 19),
    Mode(0x7739, 656, 488, 7669, 512, 788, 543, 12'825'000, 0, 0, 0, 18),
};

const sCImageSensorConfig kOV7736Configs[kOV7736ModeCount] = {
    Mode(0x7736, 656, 488, 7669, 512, 806, 531, 12'825'000, 0, 0, 0, 18),
};

const sensor_kit::GainStep kGainTable[kGainSteps] = {
    {0, 256},    {1, 269},    {2, 292},    {3, 306},    {4, 324},    {5, 342},    {6, 361},
    {7, 374},    {8, 393},    {9, 406},    {10, 425},   {11, 438},   {12, 457},   {13, 475},
    {14, 493},   {15, 507},   {16, 502},   {17, 538},   {18, 574},   {19, 610},   {20, 646},
    {21, 682},   {22, 718},   {23, 745},   {24, 781},   {25, 808},   {26, 844},   {27, 871},
    {28, 906},   {29, 942},   {30, 978},   {31, 1005},  {48, 1041},  {49, 1097},  {50, 1190},
    {51, 1246},  {52, 1339},  {53, 1395},  {54, 1469},  {55, 1525},  {56, 1599},  {57, 1674},
    {58, 1748},  {59, 1804},  {60, 1878},  {61, 1953},  {62, 2027},  {63, 2064},  {112, 2064},
    {113, 2175}, {114, 2359}, {115, 2470}, {116, 2617}, {117, 2728}, {118, 2875}, {119, 3023},
    {120, 3170}, {121, 3281}, {122, 3428}, {123, 3539}, {124, 3686}, {125, 3834}, {126, 3981},
    {127, 4092},
};

}  // namespace ov7739
