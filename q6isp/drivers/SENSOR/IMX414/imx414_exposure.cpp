// The IMX414's per-frame updates: exposure, frame length, analog and digital gain. Each queues
// its writes and fires them with a trigger of its kind, which the bus drops when they would not
// finish before the latch point.
#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"

namespace {

namespace reg = imx414::reg;

constexpr uint32_t kEvenLines18 = 0x3FFFE;  ///< Bit 0 and bits above 17 cleared.
constexpr uint32_t kFrameMask = 0x7FFFE;    ///< Bit 0 and bits above 18 cleared.
constexpr uint32_t kStartMask = 0x3FFFF;    ///< 18 bits.
constexpr uint32_t kMaxDigitalGain = 4095;
constexpr uint32_t kMaxAnalogCode = 224;

/// Lines of an exposure: at least 2, else even.
uint32_t EvenLines(int64_t lines) {
  return lines < 2 ? 2 : static_cast<uint32_t>(lines) & kEvenLines18;
}

}  // namespace

uint32_t CImageSensorIMX414::FineIntegrationGet(unsigned int config) const {
  return config < modeCount ? kFineIntegration : 0;
}

uint32_t CImageSensorIMX414::ExposureUpdate(unsigned int exposure) {
  const int64_t lines = std::min<int64_t>(int64_t{totalV} - exposureMargin, exposure / totalH);
  (void)port.Queue(reg::kCoarseIntegration, EvenLines(lines), 3);
  return port.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX414::ExposureUpdate(unsigned int exposure, unsigned int second) {
  const int64_t limit = int64_t{totalV} / 2 - exposureMargin;
  const uint32_t coarse = EvenLines(std::min<int64_t>(limit, exposure / totalH));
  (void)port.Queue(reg::kCoarseIntegration, coarse, 3);
  LogFrameWrite(reg::kCoarseIntegration, coarse);
  if (second != 0) {
    const uint32_t secondCoarse = EvenLines(std::min<int64_t>(limit, second / totalH));
    (void)port.Queue(reg::kSecondCoarseIntegration, secondCoarse, 3);
    LogFrameWrite(reg::kSecondCoarseIntegration, secondCoarse);
  }
  return port.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX414::ExposureWithTotalVUpdate(unsigned int totalV_, unsigned int exposure) {
  const int64_t lines =
      std::min<int64_t>(int64_t{totalV_ % 65536} - exposureMargin, exposure / totalH);
  (void)port.Queue(reg::kCoarseIntegration, lines < 3 ? 2 : EvenLines(lines), 3);
  (void)port.Queue(reg::kFrameLength, totalV_ & kFrameMask, 3);
  const uint32_t result = port.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) totalV = totalV_;
  return result;
}

uint32_t CImageSensorIMX414::ExposureWithTotalVUpdate(unsigned int totalV_, unsigned int start,
                                                      unsigned int exposure, unsigned int second) {
  (void)port.Queue(reg::kCoarseIntegration,
                   static_cast<uint32_t>(
                       std::min<int64_t>(int64_t{totalV_} - exposureMargin, exposure / totalH)),
                   3);
  if (second != 0) {
    (void)port.Queue(reg::kSecondCoarseIntegration,
                     static_cast<uint32_t>(std::min<int64_t>(
                         int64_t{totalV_ % 65536} - exposureMargin, second / totalH)),
                     3);
    (void)port.Queue(reg::kSecondExposureStart, start & kStartMask, 3);
  }
  (void)port.Queue(reg::kFrameLength, FrameSizeQuery(totalV_, false), 3);
  const uint32_t result = port.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) {
    if (start != 0) secondExposureStart = start;
    totalV = totalV_;
  }
  return result;
}

uint32_t CImageSensorIMX414::SensorAnalogGainQuery(unsigned short& gain) {
  // Below 1.0x is taken as 1.0x: code 0 (the gain law cannot go lower).
  const uint32_t g = std::max<uint32_t>(gain, kUnity);
  uint32_t code = std::min<uint32_t>((256 - 65536 / g) % 65536, kMaxAnalogCode);
  uint32_t achieved = 65536 / (256 - code);
  if (g < achieved && code != 1) {
    --code;
    achieved = code == 256 ? 0 : 65536 / (256 - code);
  }
  gain = static_cast<unsigned short>(achieved);
  return code;
}

uint32_t CImageSensorIMX414::AnalogGainUpdate(uBTColorEntry16 gain) {
  unsigned short g = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(g);
  if (static_cast<int32_t>(code) == cachedGain) return 0;
  (void)port.Queue(reg::kAnalogGain, code);
  if (sifrFlag) (void)port.Queue(reg::kSecondAnalogGain, code);
  const uint32_t result = port.Trigger(true, kI2CUpdateAnalogGain);
  cachedGain = static_cast<int32_t>(code);
  return result;
}

uint32_t CImageSensorIMX414::AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) {
  unsigned short g = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(g);
  if (static_cast<int32_t>(code) != cachedGain) {
    (void)port.Queue(reg::kAnalogGain, code);
    cachedGain = static_cast<int32_t>(code);
  }
  if (second.channel[0] != 0) {
    unsigned short g2 = second.channel[0];
    const uint32_t code2 = SensorAnalogGainQuery(g2);
    if (static_cast<int32_t>(code2) != cachedSecondGain) {
      (void)port.Queue(reg::kSecondAnalogGain, code2);
      LogFrameWrite(reg::kSecondAnalogGain, code2);
      cachedSecondGain = static_cast<int32_t>(code2);
    }
  }
  const uint32_t sifrReadout = sifrRatio >= 1 ? 4 : 0;
  (void)port.Queue(reg::kSifrReadout, sifrReadout);
  LogFrameWrite(reg::kSifrReadout, sifrReadout);
  return port.Trigger(true, kI2CUpdateAnalogGain);
}

uint32_t CImageSensorIMX414::DigitalGainUpdate(uBTColorEntry16 gain) {
  const uint32_t value = std::min<uint32_t>(gain.channel[0], kMaxDigitalGain);
  (void)port.Queue(reg::kDigitalGain, value, 2);
  if (sifrFlag) (void)port.Queue(reg::kSecondDigitalGain, value, 2);
  return port.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorIMX414::DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) {
  (void)port.Queue(reg::kDigitalGain, std::min<uint32_t>(gain.channel[0], kMaxDigitalGain), 2);
  if (second.channel[0] != 0) {
    (void)port.Queue(reg::kSecondDigitalGain,
                     std::min<uint32_t>(second.channel[0], kMaxDigitalGain), 2);
  }
  return port.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorIMX414::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = Mode(static_cast<unsigned long>(currentConfig));
  if (mode == nullptr) return 0;
  const uint16_t applied = std::clamp(rate, mode->minFrameRate, mode->maxFrameRate);
  const uint64_t lines = uint64_t{mode->pixelClock} * 256 / (uint64_t{mode->lineLength} * applied);
  totalV = static_cast<uint32_t>(lines);
  // Goes out with the next triggered update.
  (void)port.Queue(reg::kFrameLength, totalV & kFrameMask, 3);
  return applied;
}

uint32_t CImageSensorIMX414::TotalVSizeSet(unsigned int lines) {
  (void)port.Queue(reg::kFrameLength, lines, 3);
  const uint32_t result = port.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

uint32_t CImageSensorIMX414::TotalVSizeSet(unsigned int lines, unsigned int start) {
  (void)port.Queue(reg::kFrameLength, lines, 3);
  if (start != 0) (void)port.Queue(reg::kSecondExposureStart, start & kStartMask, 3);
  const uint32_t result = port.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) {
    secondExposureStart = start;
    totalV = lines;
  }
  return result;
}

uint32_t CImageSensorIMX414::MinEITGet(unsigned int config) {
  const sCImageSensorConfig* mode = Mode(config);
  return mode == nullptr ? 0 : FineIntegrationGet(config) + 4 * mode->lineLength;
}

uint32_t CImageSensorIMX414::SensorShutterValueQuery(unsigned int shutter) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned>(currentConfig));
  const uint32_t lines = (shutter < fine ? 0 : shutter - fine) / totalH;
  return fine + std::max<uint32_t>(4, lines & ~3U) * totalH;
}
