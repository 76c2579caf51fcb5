// The IMX405's per-frame path: integration in lines past the mode's fine integration, frame
// length, the second exposure of the SIFR modes, and the gains, queued for the vertical blank.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"

namespace {

namespace reg = imx405::reg;

// Turns exposures in pixel clocks and gains in 1/256 steps into register values and queues them
// for the sensor. Exposures pass through LinesOf, a limit below the frame end and EvenLines.
// Analog gains pass through SensorAnalogGainQuery, whose codes are remembered so that repeats can
// be skipped. The methods queue their registers first and mostly end in one Trigger, whose status
// they return, so values that belong together are submitted together. They share totalV,
// secondOffset and sifrOn with the mode code, and a mode should be set first because the line
// length and fine integration come from it.
constexpr int64_t kMargin = 32;  ///< Lines between the integration and the frame end.
// FrameRateSet does not let the frame of a SIFR mode fall below this many lines.
constexpr uint32_t kSifrMinimumFrame = 6384;
constexpr uint16_t kUnityGain = 256;
// At this code the gain is 65536 / (256 − 224) = 2048, or 8.0x.
constexpr uint32_t kMaxGainCode = 224;
// Divided by 8 this gives 255, the largest value the one-byte gain register holds.
constexpr uint32_t kDigitalGainLimit = 2047;

}  // namespace

// Whole lines left after the mode's fine integration: with 500 fine clocks and a line of 4224, an
// exposure of 100,000 gives 99,500 / 4224 = 23.
uint32_t CImageSensorIMX405::LinesOf(unsigned int pixelClocks) const {
  const uint32_t fine = currentConfig >= 0 ? FineIntegrationGet(currentConfig) : 0;
  // The subtraction below is unsigned and would wrap to a huge exposure without this test.
  if (pixelClocks < fine) return 0;
  return base::DivideOrZero(pixelClocks - fine, uint32_t{totalH});
}

// Makes the count even and at least 2, so 23 becomes 22. The argument is signed because a frame
// shorter than the margin gives a negative limit, which also ends up as 2.
uint32_t CImageSensorIMX405::EvenLines(int64_t lines) {
  const int64_t even = lines & ~int64_t{1};
  return static_cast<uint32_t>(std::max<int64_t>(even, 2));
}

uint32_t CImageSensorIMX405::ExposureUpdate(unsigned int exposure) {
  // An exposure that does not fit is shortened to the current frame, and the frame is not
  // lengthened for it.
  const int64_t lines = std::min<int64_t>(LinesOf(exposure), int64_t{totalV} - kMargin);
  (void)regs.Queue(reg::kCoarseIntegration, EvenLines(lines), 3);
  return regs.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX405::ExposureUpdate(unsigned int exposure, unsigned int second) {
  // Each of the two exposures may fill half the frame less the margin: 3160 lines for a frame of
  // 6384.
  const int64_t limit = int64_t{totalV} / 2 - kMargin;
  (void)regs.Queue(reg::kCoarseIntegration, EvenLines(std::min<int64_t>(LinesOf(exposure), limit)),
                   3);
  // A second exposure of zero leaves the short-integration register as it is.
  if (second != 0) {
    (void)regs.Queue(reg::kShortIntegration, EvenLines(std::min<int64_t>(LinesOf(second), limit)),
                     3);
  }
  return regs.Trigger(true, kI2CUpdateExposure);
}

// The exposure is limited by the new frame length rather than by totalV, because both are queued
// under one Trigger.
uint32_t CImageSensorIMX405::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  const int64_t limit = int64_t{frameLength % 65536} - kMargin;
  (void)regs.Queue(reg::kCoarseIntegration, EvenLines(std::min<int64_t>(LinesOf(exposure), limit)),
                   3);
  (void)regs.Queue(reg::kFrameLength, frameLength & ~1U & 0x7FFFF, 3);
  const uint32_t result = regs.Trigger(true, kI2CUpdateExposureAndFrameLength);
  // totalV changes only when the trigger succeeds, so later exposure limits keep to the frame
  // length that was accepted. It holds the requested value, while the register takes the even one.
  if (result == 0) totalV = frameLength;
  return result;
}

// The two-exposure form, which also moves the second readout. The short integration and the offset
// are queued only if a second exposure is given.
uint32_t CImageSensorIMX405::ExposureWithTotalVUpdate(unsigned int frameLength, unsigned int offset,
                                                      unsigned int exposure, unsigned int second) {
  const int64_t first = std::min<int64_t>(LinesOf(exposure), int64_t{frameLength} - kMargin);
  (void)regs.Queue(reg::kCoarseIntegration, EvenLines(first), 3);
  if (second != 0) {
    const int64_t limit = int64_t{frameLength % 65536} - kMargin;
    (void)regs.Queue(reg::kShortIntegration, EvenLines(std::min<int64_t>(LinesOf(second), limit)),
                     3);
    (void)regs.Queue(reg::kSecondOffset, offset & 0x3FFFF, 3);
  }
  (void)regs.Queue(reg::kFrameLength, FrameSizeQuery(frameLength, false), 3);
  const uint32_t result = regs.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) {
    totalV = frameLength;
    // An offset of zero keeps the stored one, which ReceiverLineValue relies on in SIFR modes.
    if (offset != 0) secondOffset = offset;
  }
  return result;
}

// Changes the frame length alone. The integration is not recomputed, so a caller that shortens the
// frame has to fit the exposure to it.
uint32_t CImageSensorIMX405::TotalVSizeSet(unsigned int lines) {
  (void)regs.Queue(reg::kFrameLength, lines & 0xFF'FFFF, 3);
  const uint32_t result = regs.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

uint32_t CImageSensorIMX405::TotalVSizeSet(unsigned int lines, unsigned int offset) {
  (void)regs.Queue(reg::kFrameLength, lines & ~1U & 0xFF'FFFF, 3);
  if (offset != 0) (void)regs.Queue(reg::kSecondOffset, offset & 0xFF'FFFF, 3);
  const uint32_t result = regs.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) {
    totalV = lines;
    secondOffset = offset;
  }
  return result;
}

uint32_t CImageSensorIMX405::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* row = CurrentConfig();
  if (row == nullptr) return 0;
  // The rate is in 1/256 frames per second and is held within the mode's range. The clamped rate
  // is also what the caller gets back.
  const uint16_t applied = std::clamp(rate, row->minFrameRate, row->maxFrameRate);
  // At 422,400,000 Hz, 4224 clocks a line and a rate of 7680, or 30 frames per second, the frame
  // is 3333 lines. The register receives 3332, and it waits in the queue for a later Trigger.
  uint64_t frameLength =
      base::DivideOrZero(uint64_t{row->pixelClock} * 256, uint64_t{row->lineLength} * applied);
  // A SIFR mode does not derive the length from the rate: it keeps the current totalV, raised to
  // the minimum if needed.
  if (IsSifrMode(currentConfig)) frameLength = std::max<uint64_t>(totalV, kSifrMinimumFrame);
  (void)regs.Queue(reg::kFrameLength, static_cast<uint32_t>(frameLength) & ~1U & 0xFF'FFFF, 3);
  totalV = static_cast<uint32_t>(frameLength);
  return applied;
}

// Tells the caller which exposure a request leads to when lines come in steps of four. With 500
// fine clocks and a line of 4224, a request of 100,000 is 23 lines, cut to 20, which gives 84,980.
uint32_t CImageSensorIMX405::SensorShutterValueQuery(unsigned int pixelClocks) {
  uint32_t lines = LinesOf(pixelClocks);
  lines = lines < 4 ? 4 : lines & ~3U;
  const uint32_t fine = currentConfig >= 0 ? FineIntegrationGet(currentConfig) : 0;
  return fine + lines * totalH;
}

// Gains.

uint32_t CImageSensorIMX405::SensorAnalogGainQuery(unsigned short& gain) {
  // Below 1.0x the code formula divides past its range: such a request is 1.0x.
  const uint32_t request = std::max(gain, kUnityGain);
  // The gain is 256 / (256 − code), so a request of 512, or 2.0x, gives code 128. The integer
  // division can land one step too high: 1000 gives code 191, whose gain is 1008.
  uint32_t code = std::min<uint32_t>(256 - 65536 / request, kMaxGainCode);
  uint32_t achieved = 65536 / (256 - code);
  // Steps back so that the gain does not exceed the request: 1000 ends at code 190 with a gain of
  // 992.
  if (request < achieved && code != 1) {
    --code;
    achieved = 65536 / (256 - code);
  }
  // The argument is overwritten with the gain reached, so a caller can make up the rest elsewhere.
  // One that still needs its request must pass a copy.
  gain = static_cast<unsigned short>(achieved);
  return code;
}

uint32_t CImageSensorIMX405::AnalogGainUpdate(uBTColorEntry16 gain) {
  unsigned short value = gain.channel[0];
  const auto code = static_cast<uint16_t>(SensorAnalogGainQuery(value));
  // A repeated code costs no bus traffic. Code that resets the sensor has to put kNoCode in
  // lastCodes, as ConfigUpdate does, or the gain would not be sent again.
  if (code == lastCodes[0]) return 0;
  (void)regs.Queue(reg::kAnalogGain, code, 1);
  // With a single gain given, both exposures of a SIFR mode receive the same code.
  if (sifrOn != 0) (void)regs.Queue(reg::kShortAnalogGain, code, 1);
  const uint32_t result = regs.Trigger(true, kI2CUpdateAnalogGain);
  lastCodes[0] = code;
  return result;
}

// Handles the two exposures with separate gains, each compared with its own last code. A second
// gain of zero leaves the short exposure's code alone. The skip ratio is queued on each call, so
// the trigger has something to send even if both codes repeat.
uint32_t CImageSensorIMX405::AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) {
  unsigned short value = gain.channel[0];
  const auto code = static_cast<uint16_t>(SensorAnalogGainQuery(value));
  if (code != lastCodes[0]) (void)regs.Queue(reg::kAnalogGain, code, 1);
  lastCodes[0] = code;
  if (second.channel[0] != 0) {
    unsigned short secondValue = second.channel[0];
    const auto secondCode = static_cast<uint16_t>(SensorAnalogGainQuery(secondValue));
    if (secondCode != lastCodes[1]) (void)regs.Queue(reg::kShortAnalogGain, secondCode, 1);
    lastCodes[1] = secondCode;
  }
  (void)regs.Queue(reg::kSifrSkipRatio, sifrSkipRatio, 1);
  return regs.Trigger(true, kI2CUpdateAnalogGain);
}

uint32_t CImageSensorIMX405::DigitalGainUpdate(uBTColorEntry16 gain) {
  // The register counts in steps of 1/32: 256 gives 32, and the limit of 2047 gives 255. The
  // remainder of the division by 8 is dropped.
  const uint32_t value = std::min<uint32_t>(gain.channel[0], kDigitalGainLimit) / 8;
  (void)regs.Queue(reg::kDigitalGain, value, 1);
  if (sifrOn != 0) (void)regs.Queue(reg::kShortDigitalGain, value, 1);
  return regs.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorIMX405::DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) {
  (void)regs.Queue(reg::kDigitalGain, std::min<uint32_t>(gain.channel[0], kDigitalGainLimit) / 8,
                   1);
  // Zero means that no second gain was given, and the short exposure keeps its digital gain.
  if (second.channel[0] != 0) {
    (void)regs.Queue(reg::kShortDigitalGain,
                     std::min<uint32_t>(second.channel[0], kDigitalGainLimit) / 8, 1);
  }
  return regs.Trigger(true, kI2CUpdateDigitalGain);
}

void CImageSensorIMX405::UpdateHdrWB(unsigned short first, unsigned short second) {
  // The IMX405 has no white-balance clips of its own: the base stores the gains.
  CImageSensor::UpdateHdrWB(first, second);
}
