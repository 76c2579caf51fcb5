// IMX229 per-frame path (exposure, gains, frame length, frame rate), link frequency, context
// switch, test patterns, strobe, black level and temperature: see CImageSensorIMX229.h. The
// per-frame updates queue their writes and fire them with the update's kind; the bus drops a
// batch that would not finish before the latch point.
#include <algorithm>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/SENSOR/IMX229/CImageSensorIMX229.h"
#include "q6isp/drivers/SENSOR/IMX229/wire/imx229.h"
#include "q6isp/drivers/SENSOR/gain_code.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"

namespace {

namespace reg = imx229::reg;

constexpr uint32_t kNoContext = 0xFFFF;
constexpr int32_t kMinimumLines = 2;
constexpr uint32_t kGainTuningLimit = 193;  ///< Codes from here take the high-gain tuning.
constexpr uint32_t kTuningAUnity = 0x00B1'00B3;
constexpr uint32_t kTuningBUnity = 0x00FF'0000;
constexpr uint32_t kTuningHighGain = 0x0000'00FF;
constexpr uint32_t kExtraBlankUs = 760;
constexpr uint32_t kMinimumIntegration = 1024;  ///< In 128ths of a line: 8 lines.

/// Test-pattern numbers 0-5 to the sensor's pattern modes.
constexpr uint16_t kPatternModes[] = {2, 4, 1, 3, 5, 6};

bool LinkReprogrammedOnTheFly(uint32_t board) {
  return (board >= 180 && board <= 183) || board == 44 || board == 45;
}

}  // namespace

uint16_t CImageSensorIMX229::ContextRegister(uint16_t address) const {
  return static_cast<uint16_t>(address + reg::kContextStride * context_);
}

bool CImageSensorIMX229::Binned() const { return currentConfig == 2 || currentConfig == 3; }

uint16_t CImageSensorIMX229::FrameLengthRegister(uint32_t lines) const {
  return static_cast<uint16_t>((Binned() ? lines >> 1 : lines) & 0xFFFE);
}

uint32_t CImageSensorIMX229::ClampedLines(uint32_t exposure, uint32_t frameLength) const {
  const auto lines = static_cast<int32_t>(totalH != 0 ? exposure / totalH : 0);
  int32_t bound = 0;
  if (otpConfiguration_ != 0) {
    bound = Binned() ? static_cast<int32_t>(frameLength >> 1) - 4
                     : static_cast<int32_t>(frameLength) - 1;
  } else {
    bound = static_cast<int32_t>(static_cast<uint16_t>(frameLength)) - 8;
  }
  return static_cast<uint32_t>(std::max(std::min(lines, bound), kMinimumLines));
}

uint32_t CImageSensorIMX229::ExposureUpdate(unsigned int exposure) {
  const sensor_kit::SensorBus bus = Bus();
  lastCoarse_ = ClampedLines(exposure, totalV);
  (void)bus.Queue(ContextRegister(reg::kCoarseIntegration), lastCoarse_, 2);
  return bus.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX229::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  lastCoarse_ = ClampedLines(exposure, frameLength);
  if (streaming == 0) return 0;
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(ContextRegister(reg::kCoarseIntegration), lastCoarse_, 2);
  (void)bus.Queue(ContextRegister(reg::kFrameLength), FrameLengthRegister(frameLength), 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) totalV = frameLength;
  return result;
}

uint32_t CImageSensorIMX229::TotalVSizeSet(unsigned int lines) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(ContextRegister(reg::kFrameLength), FrameLengthRegister(lines), 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

uint32_t CImageSensorIMX229::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode == nullptr) return 0;
  const auto applied = std::clamp<uint32_t>(rate, mode->minFrameRate, mode->maxFrameRate);
  const uint64_t divisor = uint64_t{totalH} * applied;
  if (divisor == 0) return 0;
  totalV = static_cast<uint32_t>(mainClock * 256 / divisor);
  (void)Bus().Write16(ContextRegister(reg::kFrameLength), FrameLengthRegister(totalV));
  return applied;
}

uint32_t CImageSensorIMX229::SensorAnalogGainQuery(unsigned short& gain) {
  return sensor_kit::ReciprocalGainCode(gain);
}

uint32_t CImageSensorIMX229::AnalogGainUpdate(uBTColorEntry16 gain) {
  uint16_t asked = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(asked);
  const bool unity = code < kGainTuningLimit;
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(ContextRegister(reg::kAnalogGain), code, 1);
  (void)bus.Queue(reg::kGainTuningA, unity ? kTuningAUnity : kTuningHighGain, 4);
  (void)bus.Queue(reg::kGainTuningB, unity ? kTuningBUnity : kTuningHighGain, 4);
  return bus.Trigger(true, kI2CUpdateAnalogGain);
}

uint32_t CImageSensorIMX229::DigitalGainUpdate(uBTColorEntry16 gain) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(ContextRegister(reg::kDigitalGain), gain.channel[0], 2);
  return bus.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorIMX229::LatchPointLineCountGet(eImageSensorUpdateType) { return 1; }

uint32_t CImageSensorIMX229::MipiFreqConfigSet(unsigned long index) {
  if (index >= imx229::kMipiFreqCount) return 1;
  mipi.selected = static_cast<uint16_t>(index);
  if (streaming == 0) return 0;
  const imx229::sMipiFreq& link = imx229::_IMX229_P84x_MIPI_Freq[index];
  const sensor_kit::SensorBus bus = Bus();
  if (LinkReprogrammedOnTheFly(sensor_kit::BoardId())) {
    (void)bus.Queue(reg::kLinkPllMultiplier, link.multiplier, 2);
    (void)bus.Queue(reg::kCsiTiming, Binned() ? link.csiBinned : link.csiFull, 1);
  }
  (void)bus.Queue(reg::kLinkUpdate, 1, 1);
  return bus.Trigger(false, kI2CUpdateNoCheck);
}

uint32_t CImageSensorIMX229::MipiFreqGet(unsigned long index) {
  if (index >= imx229::kMipiFreqCount || !LinkReprogrammedOnTheFly(sensor_kit::BoardId())) {
    return 0;
  }
  return imx229::_IMX229_P84x_MIPI_Freq[index].frequency;
}

uint32_t CImageSensorIMX229::PixFreqGet(unsigned long index) {
  return index == 0 ? imx229::kPixelClock : 0;
}

uint32_t CImageSensorIMX229::SensorShutterValueQuery(unsigned int shutter) {
  if (totalH == 0) return 0;
  return std::max<uint32_t>(shutter - shutter % totalH, totalH);
}

uint32_t CImageSensorIMX229::SensorExtraVBGet() {
  return totalH != 0 ? static_cast<uint32_t>(mainClock * kExtraBlankUs / 1'000'000 / totalH) : 0;
}

uint32_t CImageSensorIMX229::MinEITGet(unsigned int config) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr ? kMinimumIntegration / 128 * mode->lineLength : 0;
}

// Context switch. The mode table has no alternate mode for any mode, so ContextSwitch finds
// none and leaves the sensor as it runs.
uint32_t CImageSensorIMX229::ContextSwitchConfigGet(unsigned int) const { return kNoContext; }

const sCImageSensorConfig* CImageSensorIMX229::ContextSensorConfigGet(
    unsigned int config, eContextSwitchConfiguration context) const {
  const auto which = static_cast<uint32_t>(context);
  unsigned int selected = config;
  if ((config == 0 || config == 4) && which == 2) selected = config + 2;
  if ((config == 2 || config == 6) && which == 0) selected = config - 2;
  // Modes 4 and 6 have no partner in the table: their own record stands.
  if (!ModeIndexValid(selected)) selected = config;
  return ConfigGet(selected);
}

uint32_t CImageSensorIMX229::IsContextSwitchRequired(eContextSwitchConfiguration from,
                                                     eContextSwitchConfiguration to,
                                                     eContextSwitchConfiguration* next) const {
  const auto current = static_cast<uint32_t>(from);
  const auto wanted = static_cast<uint32_t>(to);
  uint32_t first = current;
  uint32_t second = wanted;
  uint32_t reported = wanted;
  if (current == 2 && wanted == 1) {
    first = 3;
    second = 1;
    reported = 1;
  } else if (current == 1 && wanted == 2) {
    first = 1;
    second = 1;
    reported = 1;
  } else if (current == 0 && wanted == 3) {
    second = kNoContext;
    reported = 0xFFFF'FFFF;
  }
  if (next != nullptr) *next = static_cast<eContextSwitchConfiguration>(reported);
  const auto mode = static_cast<unsigned int>(currentConfig >= 0 ? currentConfig : 0);
  const sCImageSensorConfig* a =
      ContextSensorConfigGet(mode, static_cast<eContextSwitchConfiguration>(first));
  if (second == kNoContext) return kNoContext;
  const sCImageSensorConfig* b =
      ContextSensorConfigGet(mode, static_cast<eContextSwitchConfiguration>(second));
  if (a == nullptr || b == nullptr || a->settingsIndex == b->settingsIndex) return kNoContext;
  return b->settingsIndex;
}

void CImageSensorIMX229::ContextSwitch(unsigned int config) {
  const uint32_t alternate = ContextSwitchConfigGet(config);
  if (!ModeIndexValid(alternate)) return;
  ConfigUpdate(alternate);
  context_ ^= 1;
  (void)Bus().Write8(reg::kContext, static_cast<uint8_t>(context_));
  streaming = 1;
}

void CImageSensorIMX229::TestPatternSet(unsigned int pattern, bool enable) {
  const sCImageSensorConfig* mode = CurrentConfig();
  const uint16_t width = mode != nullptr ? mode->width : 0;
  const sensor_kit::SensorBus bus = Bus();
  if (enable) {
    const uint16_t value = pattern < std::size(kPatternModes) ? kPatternModes[pattern] : 0;
    (void)bus.Write16(reg::kTestPatternWidth, width);
    (void)bus.Write16(reg::kTestPatternHeight, mode != nullptr ? mode->height : 0);
    (void)bus.Write16(reg::kTestPatternMode, value);
    return;
  }
  (void)bus.Write16(reg::kTestPatternWidth, width);
  (void)bus.Write16(reg::kTestPatternMode, 0);
  (void)bus.Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorIMX229::FlashOutRequest(bool on) {
  const sensor_kit::SensorBus bus = Bus();
  if (on) {
    const uint64_t delay = mainClock != 0 ? uint64_t{totalH} * inputClock / mainClock : 0;
    (void)bus.Queue(reg::kStrobeDelay, (delay + 1) & 0xFF, 1);
    (void)bus.Write16(reg::kStrobeWidth,
                      static_cast<uint16_t>(CStrobeDriver::strobe_hi_period_frames * totalV));
    (void)bus.Queue(reg::kStrobeCount, 1, 1);
    (void)bus.Queue(reg::kStrobeTrigger, 1, 1);
    (void)bus.Queue(reg::kStrobeMode, 1, 1);
  }
  (void)bus.Queue(reg::kStrobeEnable, on ? 1 : 0, 1);
  (void)bus.Trigger(false, kI2CUpdateNoCheck);
}

uint32_t CImageSensorIMX229::BLCUpdateSuspend() {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kBlackLevelControl, 0x60, 1);
  (void)bus.Queue(reg::kBlackLevelControl2, 0x27, 1);
  return bus.Trigger(false, kI2CUpdateNoCheck);
}

uint32_t CImageSensorIMX229::BLCUpdateResume() {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kBlackLevelControl, 0x63, 1);
  (void)bus.Queue(reg::kBlackLevelControl2, 0x07, 1);
  return bus.Trigger(false, kI2CUpdateNoCheck);
}

float CImageSensorIMX229::SensorTemperatureReadGet() {
  if (streaming != 0) {
    const sensor_kit::SensorBus bus = Bus();
    uint8_t value = 0;
    (void)bus.Read(reg::kTemperature, &value, 1);
    const int v = value & 0x7F;
    if (v != 0) temperature = static_cast<int16_t>(std::max(v * 105 / 127, 10) - 10);
    (void)bus.Write8(reg::kTemperature, 0x80);
  }
  return static_cast<float>(temperature);
}
