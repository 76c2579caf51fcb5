// The placeholder sensor of a camera channel: see CImageSensorDummy.h.
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"

namespace {

// Modes 0 and 1 run at two frames a second, mode 2 at 29.97; the core's table differs only in
// mode 0's size.
constexpr sCImageSensorConfig kModes[CImageSensorSimulated::kModeCount] = {
    {.sensorId = 0x3650,
     .width = 672,
     .height = 512,
     .hBinning = 1,
     .vBinning = 1,
     .modeBytes = {0, 1},
     .maxFrameRate = 512,
     .minFrameRate = 256,
     .lineLength = 2348,
     .frameLength = 3264,
     .pixelClock = 7'663'872,
     .settingsIndex = 0,
     .blackLevel = 16,
     .secondModeWord = 2,
     .modeFlags = 0,
     .readoutX = 0,
     .readoutY = 0,
     .masterClock = 0x12,
     .pixelFormat = kFEPixelFormatRaw10},
    {.sensorId = 0x3650,
     .width = 1280,
     .height = 960,
     .hBinning = 1,
     .vBinning = 1,
     .modeBytes = {0, 1},
     .maxFrameRate = 512,
     .minFrameRate = 256,
     .lineLength = 4696,
     .frameLength = 6528,
     .pixelClock = 15'327'744,
     .settingsIndex = 0,
     .blackLevel = 16,
     .secondModeWord = 2,
     .modeFlags = 0,
     .readoutX = 0,
     .readoutY = 0,
     .masterClock = 0x12,
     .pixelFormat = kFEPixelFormatRaw10},
    {.sensorId = 0xBEEF,
     .width = 4032,
     .height = 3024,
     .hBinning = 0,
     .vBinning = 0,
     .modeBytes = {0, 1},
     .maxFrameRate = 7672,
     .minFrameRate = 256,
     .lineLength = 4416,
     .frameLength = 5124,
     .pixelClock = 678'857'143,
     .settingsIndex = 1,
     .blackLevel = 64,
     .secondModeWord = 21,
     .modeFlags = 3,
     .readoutX = 32,
     .readoutY = 0,
     .masterClock = 0x528,
     .pixelFormat = kFEPixelFormatRaw10},
};

}  // namespace

CImageSensorDummy::CImageSensorDummy(const char* name, CObject* parent)
    : CImageSensorSimulated(name, parent, true, kModes) {}

CImageSensorDummy::~CImageSensorDummy() = default;

uint32_t CImageSensorDummy::StreamingStart() {
  streaming = 1;
  return 0;
}

uint32_t CImageSensorDummy::StreamingStop() { return 0; }
