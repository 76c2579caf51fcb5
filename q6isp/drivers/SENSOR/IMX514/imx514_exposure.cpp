// The IMX514's per-frame updates: the IMX414's, with its 32-line margin, frame lengths masked
// to even counts below 2^18, and each queued write also kept in the event log.
#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"

namespace {

namespace reg = imx414::reg;

// Each update works out register values, queues them on the port, logs them and then releases the
// queue with a single Trigger, so values that belong together go out as one update. Exposures
// arrive in pixel clocks and are divided by totalH, which must not be zero, to give lines. The
// totalV kept by the frame-length updates is the limit that later calls to ExposureUpdate work
// against.
constexpr uint32_t kMaxDigitalGain = 4095;

}  // namespace

uint32_t CImageSensorIMX514::ExposureUpdate(unsigned int exposure) {
  // Signed 64-bit arithmetic lets a totalV below the margin go negative and end at the minimum of
  // 2 lines instead of wrapping. With totalV 3200, a margin of 32 and totalH 1000, an exposure of
  // 5,000,000 clocks asks for 5000 lines and gets 3168.
  const int64_t lines = std::min<int64_t>(int64_t{totalV} - exposureMargin, exposure / totalH);
  const uint32_t coarse = lines < 2 ? 2 : static_cast<uint32_t>(lines) & kLineMask;
  (void)port.Queue(reg::kCoarseIntegration, coarse, 3);
  LogFrameWrite(reg::kCoarseIntegration, coarse);
  return port.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX514::ExposureWithTotalVUpdate(unsigned int totalV_, unsigned int exposure) {
  const int64_t lines =
      std::min<int64_t>(int64_t{totalV_ % 65536} - exposureMargin, exposure / totalH);
  const uint32_t coarse = lines < 2 ? 2 : static_cast<uint32_t>(lines) & kLineMask;
  const uint32_t frame = totalV_ & kLineMask;
  (void)port.Queue(reg::kCoarseIntegration, coarse, 3);
  LogFrameWrite(reg::kCoarseIntegration, coarse);
  (void)port.Queue(reg::kFrameLength, frame, 3);
  LogFrameWrite(reg::kFrameLength, frame);
  const uint32_t result = port.Trigger(true, kI2CUpdateExposureAndFrameLength);
  // The new length is kept only if the trigger succeeded, so a failed update does not move the
  // limit for later exposures.
  if (result == 0) totalV = totalV_;
  return result;
}

uint32_t CImageSensorIMX514::ExposureWithTotalVUpdate(unsigned int totalV_, unsigned int start,
                                                      unsigned int exposure, unsigned int second) {
  // A currentConfig of -1 converts to a huge index, for which the fine part is 0.
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned>(currentConfig));
  auto lines = [&](unsigned int t) {
    // The test prevents unsigned wrap when the exposure is shorter than the fine part. With fine
    // 3052 and totalH 4000, 4,003,052 clocks give 1000 lines.
    const int64_t raw = t < fine ? 0 : (t - fine) / totalH;
    const int64_t limited = std::clamp<int64_t>(raw, 0, int64_t{totalV_} - exposureMargin);
    return limited < 2 ? 2U : static_cast<uint32_t>(limited) & kLineMask;
  };
  const uint32_t first = lines(exposure);
  (void)port.Queue(reg::kCoarseIntegration, first, 3);
  LogFrameWrite(reg::kCoarseIntegration, first);
  // The second exposure is sent only when both its start and its length are given.
  if (start != 0 && second != 0) {
    const uint32_t two = lines(second);
    (void)port.Queue(reg::kSecondCoarseIntegration, two, 3);
    LogFrameWrite(reg::kSecondCoarseIntegration, two);
    (void)port.Queue(reg::kSecondExposureStart, start & kLineMask, 3);
    LogFrameWrite(reg::kSecondExposureStart, start & kLineMask);
  }
  const uint32_t frame = FrameSizeQuery(totalV_, false);
  (void)port.Queue(reg::kFrameLength, frame, 3);
  LogFrameWrite(reg::kFrameLength, frame);
  const uint32_t result = port.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) {
    if (start != 0) secondExposureStart = start;
    totalV = totalV_;
  }
  return result;
}

uint32_t CImageSensorIMX514::AnalogGainUpdate(uBTColorEntry16 gain) {
  unsigned short g = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(g);
  // A code equal to the cached one is not sent again.
  if (static_cast<int32_t>(code) == cachedGain) return 0;
  (void)port.Queue(reg::kAnalogGain, code);
  LogFrameWrite(reg::kAnalogGain, code);
  if (sifrFlag) {
    (void)port.Queue(reg::kSecondAnalogGain, code);
    LogFrameWrite(reg::kSecondAnalogGain, code);
  }
  const uint32_t result = port.Trigger(true, kI2CUpdateAnalogGain);
  cachedGain = static_cast<int32_t>(code);
  return result;
}

uint32_t CImageSensorIMX514::DigitalGainUpdate(uBTColorEntry16 gain) {
  // 4095 is just under 16 times in 8.8. There is no cache here, so every call queues the value.
  const uint32_t value = std::min<uint32_t>(gain.channel[0], kMaxDigitalGain);
  (void)port.Queue(reg::kDigitalGain, value, 2);
  LogFrameWrite(reg::kDigitalGain, value);
  if (sifrFlag) {
    (void)port.Queue(reg::kSecondDigitalGain, value, 2);
    LogFrameWrite(reg::kSecondDigitalGain, value);
  }
  return port.Trigger(true, kI2CUpdateDigitalGain);
}
