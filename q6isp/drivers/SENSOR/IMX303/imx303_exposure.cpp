// The IMX303's per-frame path: exposure, frame length and gains queued for the vertical blank,
// and the readout window, thumbnails, multi-sensor sync and the HDR white-balance clips.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kMargin = 14;  ///< Lines between the integration and the frame end.
constexpr uint32_t kMinimumCoarse = 2;
constexpr uint16_t kShortExposureLimit = 408;  ///< Lines of the second exposure at most.
constexpr uint32_t kSifrMinimumFrame = 6384;   ///< Frame length of production mode 7 at least.
// From the code formula: 65536 / (256 - 224) is 2048, which is 8 x 256.
constexpr uint16_t kMaxGainCode = 224;         ///< 8.0x.
constexpr uint16_t kUnityGain = 256;
// Divided by 8 this gives 255, the largest value the one-byte gain register can hold.
constexpr uint32_t kDigitalGainLimit = 2047;

// Must keep the same layout as the struct in imx303_device.cpp, since both write the same
// driverBytes.
struct StreamSize {
  uint32_t width, height;
};
void SizeSet(CImageSensor::StreamEntry& entry, uint32_t width, uint32_t height) {
  const StreamSize size{width, height};
  std::memcpy(entry.driverBytes, &size, sizeof size);
}

}  // namespace

uint32_t CImageSensorIMX303::UsableFrame(uint32_t frameLength) const {
  // Production mode 7 leaves each exposure only half of the frame: 6384 lines give 3192.
  if (currentConfig == 7 && !IsEs1()) return (frameLength / 2) & 0x7FFF;
  return frameLength;
}

uint16_t CImageSensorIMX303::CoarseLines(unsigned int exposure, uint32_t usable) const {
  // Exposure is in pixel clocks, and part lines are dropped: 5,000,000 / 4096 gives 1220.
  const int64_t lines = base::DivideOrZero(uint64_t{exposure}, uint64_t{totalH});
  // Signed, because a frame shorter than the margin would wrap: 10 usable lines give -4, which the
  // next check turns into 2. A frame of 1000 lines limits the exposure to 986.
  int64_t coarse = std::min<int64_t>(int64_t{usable} - kMargin, lines);
  if (coarse < 3) return kMinimumCoarse;
  // Clears the lowest bit to keep the line count even: 1001 becomes 1000.
  return static_cast<uint16_t>(coarse & ~int64_t{1});
}

// Derives the second exposure from the first, with hdrRatio in 1/256 steps. 2000 lines at 2048
// (8:1) give 250 lines. Single-exposure modes queue nothing.
void CImageSensorIMX303::QueueShortExposure(uint16_t coarse) {
  if (hdr == 0) return;
  const uint32_t scaled = uint32_t{coarse} * 256;
  uint32_t shortLines = base::DivideOrZero(scaled, uint32_t{hdrRatio});
  // Rounds up. The zero test guards the remainder, which must not be taken by 0.
  if (hdrRatio != 0 && scaled % hdrRatio != 0) ++shortLines;
  shortLines = std::min<uint32_t>(shortLines, kShortExposureLimit);
  // Rounding and the limit change the ratio, so the real one is worked out again for SIFRRatioGet.
  // 4000 lines at 2048 want 500, are cut to 408, and the ratio becomes 2509.
  hdrActualRatio = static_cast<uint16_t>(base::DivideOrZero(scaled, shortLines));
  (void)regs.Queue(imx303::reg::kShortIntegration, shortLines, 2);
}

// Keeps the frame length, so the exposure is limited by the current totalV. Both exposures are
// queued before the single trigger, so they go out as one update.
uint32_t CImageSensorIMX303::ExposureUpdate(unsigned int exposure) {
  const uint16_t coarse = CoarseLines(exposure, UsableFrame(totalV));
  (void)regs.Queue(imx303::reg::kCoarseIntegration, coarse, 2);
  QueueShortExposure(coarse);
  return regs.Trigger(true, kI2CUpdateExposure);
}

uint32_t CImageSensorIMX303::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  uint32_t written = frameLength;
  uint32_t usable = frameLength;
  if (currentConfig == 7 && !IsEs1()) {
    // The register takes twice the requested length here. 3000 lines become 6000, are raised to
    // 6384 and leave 3192 usable; 3500 become 7000 and leave 3500.
    written = std::max<uint32_t>(2 * frameLength, kSifrMinimumFrame);
    usable = written / 2;
  }
  // Limited by the new frame length, not totalV, because both change in the same update.
  const uint16_t coarse = CoarseLines(exposure, usable);
  (void)regs.Queue(imx303::reg::kCoarseIntegration, coarse, 2);
  QueueShortExposure(coarse);
  (void)regs.Queue(imx303::reg::kFrameLength, written, 2);
  const uint32_t result = regs.Trigger(true, kI2CUpdateExposureAndFrameLength);
  // Stored only on success, so later exposures are limited by a frame length that was accepted.
  if (result == 0) totalV = frameLength;
  return result;
}

uint32_t CImageSensorIMX303::TotalVSizeSet(unsigned int lines) {
  uint32_t written = lines;
  if (currentConfig == 7 && !IsEs1()) written = std::max<uint32_t>(lines, kSifrMinimumFrame);
  (void)regs.Queue(imx303::reg::kFrameLength, written, 2);
  const uint32_t result = regs.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

uint32_t CImageSensorIMX303::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* row = CurrentConfig();
  if (row == nullptr) return 0;
  // The rate is in 1/256 frames per second and is kept within the mode's limits. At 400 MHz with
  // 4096-clock lines, 7680 (30 fps) gives 3255 lines. The caller gets the applied rate back, or 0
  // with no mode.
  const uint16_t applied = std::clamp(rate, row->minFrameRate, row->maxFrameRate);
  uint64_t frameLength =
      base::DivideOrZero(uint64_t{row->pixelClock} * 256, uint64_t{row->lineLength} * applied);
  if (currentConfig == 7 && !IsEs1()) frameLength = std::max<uint64_t>(totalV, kSifrMinimumFrame);
  (void)regs.Write16(imx303::reg::kFrameLength, static_cast<uint16_t>(frameLength));
  totalV = static_cast<uint32_t>(frameLength);
  return applied;
}

// Tells which exposure a request would give, in pixel clocks, without writing anything. With
// 4096-clock lines, 30,000 is 7 lines: settings 3 works in fours and gives 4 lines, or 16,384,
// while the others work in twos and give 6, or 24,576.
uint32_t CImageSensorIMX303::SensorShutterValueQuery(unsigned int shutter) {
  const sCImageSensorConfig* row = CurrentConfig();
  uint32_t lines = base::DivideOrZero(shutter, uint32_t{totalH});
  if (row != nullptr && row->settingsIndex == 3) {
    lines = std::max<uint32_t>(lines & ~3U, 4);
  } else {
    lines = std::max<uint32_t>(lines & ~1U, 2);
  }
  return lines * totalH;
}

uint32_t CImageSensorIMX303::SensorAnalogGainQuery(unsigned short& gain) {
  // Below 1.0x the code formula divides past its range: such a request is 1.0x.
  const uint16_t request = std::max(gain, kUnityGain);
  // Gain is 65536 / (256 - code), with 256 as 1.0x. A request of 512 gives code 128 and exactly
  // 512; 4096 would need code 240 and is held at 224, or 2048.
  uint16_t code = static_cast<uint16_t>(
      std::min<uint32_t>(static_cast<uint16_t>(256 - 65536 / request), kMaxGainCode));
  uint16_t achieved = static_cast<uint16_t>(65536 / (256 - code));
  // Integer division can land above the request, so step back one code: 1000 gives code 191 and
  // 1008, then code 190 and 992. Code 0 comes only from a request of 256, which it meets exactly,
  // so the code cannot drop below 0.
  if (request < achieved && code != 1) {
    --code;
    achieved = static_cast<uint16_t>(65536 / (256 - code));
  }
  // The argument is both input and output: the caller's value is replaced by the gain reached.
  gain = achieved;
  return code;
}

uint32_t CImageSensorIMX303::AnalogGainUpdate(uBTColorEntry16 gain) {
  unsigned short value = gain.channel[0];
  const auto code = static_cast<uint16_t>(SensorAnalogGainQuery(value));
  // Compares codes, not gains, so different requests that round to the same code cause no bus
  // traffic.
  if (code == lastGainCode) return 0;
  (void)regs.Queue(imx303::reg::kAnalogGain, code, 1);
  // The second exposure gets the same gain, so the two differ only in time.
  if (hdr != 0) (void)regs.Queue(imx303::reg::kShortAnalogGain, code, 1);
  const uint32_t result = regs.Trigger(true, kI2CUpdateAnalogGain);
  lastGainCode = code;
  return result;
}

uint32_t CImageSensorIMX303::DigitalGainUpdate(uBTColorEntry16 gain) {
  // Drops the low three bits to fit one byte: 256 becomes 32.
  const uint32_t value = std::min<uint32_t>(gain.channel[0], kDigitalGainLimit) / 8;
  (void)regs.Queue(imx303::reg::kDigitalGain, value, 1);
  if (hdr != 0) (void)regs.Queue(imx303::reg::kShortDigitalGain, value, 1);
  return regs.Trigger(true, kI2CUpdateDigitalGain);
}

// Readout window.

void CImageSensorIMX303::ReadOutSizeSet(bool window, unsigned short, unsigned short,
                                        unsigned short rowStart, unsigned short rowEnd,
                                        bool fixedOffset) {
  const sCImageSensorConfig* row = CurrentConfig();
  if (row == nullptr) return;
  if (rowStart == lastWindowStart && rowEnd == lastWindowEnd) return;
  // The window is changed in unbinned modes only.
  if (row->hBinning != 0 || row->vBinning != 0) return;
  int64_t height = row->height;
  if (window) {
    // Both rows are included: 100 to 1099 is 1000 rows.
    height = int64_t{rowEnd} - rowStart + 1;
    (void)regs.Queue(imx303::reg::kStartY, rowStart, 2);
    (void)regs.Queue(imx303::reg::kEndY, rowEnd, 2);
  } else {
    (void)regs.Queue(imx303::reg::kStartY, row->readoutY, 2);
    (void)regs.Queue(imx303::reg::kEndY, row->height + row->readoutY - 1, 2);
  }
  (void)regs.Queue(imx303::reg::kOutputHeight, static_cast<uint32_t>(height), 2);
  // Serves both as the test for settings 3 and as the shift that halves the line count there.
  const int s = row->settingsIndex == 3 ? 1 : 0;
  const bool d = row->settingsIndex == 7;
  int64_t offset = s != 0 ? 4 : 2;
  if (!fixedOffset) {
    const int64_t reference = readoutHeight;
    // The inner term is halfway between the full readout height and the window's. With 3024 and
    // 2000 it is 2512: ordinary modes get 2512 + 97 = 2609, and settings 3 gets 1256 + 120 = 1376.
    // Settings 7 adds the reference read after the tables were loaded.
    offset = (d ? int64_t{readoutReference} : 0) +
             (s != 0 ? 120
              : d    ? 113
                     : 97) +
             ((reference - (reference - height) / 2) >> s);
  }
  (void)regs.Queue(imx303::reg::kReadoutOffset, static_cast<uint32_t>(offset) & 0xFF'FFFF, 3);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
  lastWindowStart = rowStart;
  lastWindowEnd = rowEnd;
}

// Thumbnails and non-image streams.

void CImageSensorIMX303::ThumbnailSet(unsigned long decimationX, unsigned long decimationY) {
  // Stored before the mode check, so a choice made with no mode selected is kept and ConfigSet
  // applies it later.
  thumbnailX = static_cast<uint8_t>(decimationX);
  thumbnailY = static_cast<uint8_t>(decimationY);
  const sCImageSensorConfig* row = CurrentConfig();
  if (row != nullptr) {
    const uint32_t w = base::DivideOrZero(uint32_t{row->width}, uint32_t{thumbnailX});
    const uint32_t h = base::DivideOrZero(uint32_t{row->height}, uint32_t{thumbnailY});
    for (size_t i = 1; i <= 2; ++i) {
      SizeSet(streamInfo.entries[i], w / 2, h / 2);
      // Rounds the line bytes to a multiple of 4 and the rows to an even number. A 4032 x 3024
      // mode at 8 and 8 gives w 504 and h 378: the entry size is 252 x 189 and the data size 1008
      // x 378 = 381,024 bytes.
      streamInfo.entries[i].dataSize = ((2 * w) & ~3U) * (h & ~1U);
    }
  }
  // Horizontal decimation is the high byte: 8 across and 4 down is 0x0804.
  const uint32_t word = uint32_t{thumbnailY} | uint32_t{thumbnailX} << 8;
  (void)regs.Queue(imx303::reg::kThumbnail1Decimation, word, 2);
  (void)regs.Queue(imx303::reg::kThumbnail2Decimation, word, 2);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
}

void CImageSensorIMX303::ThumbnailGet(unsigned int, unsigned int* decimationX,
                                      unsigned int* decimationY, unsigned long* width,
                                      unsigned long* height) {
  const sCImageSensorConfig* row = CurrentConfig();
  if (decimationX != nullptr) *decimationX = thumbnailX;
  if (decimationY != nullptr) *decimationY = thumbnailY;
  // With no current mode, width and height are left as the caller had them, though the decimations
  // are already filled in.
  if (row == nullptr) return;
  if (width != nullptr) *width = base::DivideOrZero(uint32_t{row->width}, uint32_t{thumbnailX}) / 2;
  if (height != nullptr) {
    *height = base::DivideOrZero(uint32_t{row->height}, uint32_t{thumbnailY}) / 2;
  }
}

void CImageSensorIMX303::ThumbnailEnable(eImageSensorDataType type, bool enable) {
  // The type is used directly as an index into the entries, so it must be checked first. Types 0
  // and 3 change only the flag, as they have no enable register here.
  if (type >= 4) return;
  streamInfo.entries[type].enabled = enable ? 1 : 0;
  if (type == 1) (void)regs.Queue(imx303::reg::kThumbnail1Enable, enable ? 1 : 0, 1);
  if (type == 2) (void)regs.Queue(imx303::reg::kThumbnail2Enable, enable ? 1 : 0, 1);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
}

uint32_t CImageSensorIMX303::NonImageDataMaxSizeGet(unsigned int type) const {
  const sCImageSensorConfig* row = CurrentConfig();
  // Accepts the same numbers as HdrMode: 4, and 7 on production parts.
  if (row == nullptr || !(type == 4 || (type == 7 && !IsEs1()))) return 0;
  const uint32_t w = base::DivideOrZero(uint32_t{row->width}, uint32_t{thumbnailX}) & ~1U;
  const uint32_t h = base::DivideOrZero(uint32_t{row->height}, uint32_t{thumbnailY}) & ~1U;
  // Covers both thumbnail streams: 504 x 378 x 4 is 762,048, twice the data size of one entry.
  return w * h * 4;
}

// Multi-sensor sync and the HDR white-balance clips.

void CImageSensorIMX303::MultiDeviceSyncConfig() {
  struct SyncRow {
    uint8_t modeA, modeB;
    bool delay;
    uint8_t pin, route;
    bool writeRoute;
  };
  static constexpr SyncRow kRows[3] = {
      {0, 0, false, 0, 15, true}, {2, 1, true, 1, 14, true}, {3, 0, false, 0, 0, false}};
  // syncMode picks the row, and a value above 2 falls back to row 0. Rows without a delay write 0
  // to that register, which clears an earlier delay.
  const SyncRow& row = kRows[syncMode <= 2 ? syncMode : 0];
  (void)regs.Queue(imx303::reg::kSyncModeA, row.modeA, 1);
  (void)regs.Queue(imx303::reg::kSyncModeB, row.modeB, 1);
  (void)regs.Queue(imx303::reg::kSyncDelay, row.delay ? syncDelay : 0, 3);
  (void)regs.Queue(imx303::reg::kSyncPin, row.pin, 1);
  // The third row leaves the route register as it is.
  if (row.writeRoute) (void)regs.Queue(imx303::reg::kSyncRoute, row.route, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorIMX303::UpdateHdrWB(unsigned short red, unsigned short blue) {
  const sCImageSensorConfig* row = CurrentConfig();
  // A zero gain has no clip level: nothing is written.
  if (hdr == 0 || row == nullptr || red == 0 || blue == 0) return;
  const double black = row->blackLevel;
  const auto clip = [black](unsigned short gain) {
    // Finds the raw level at which a gained pixel reaches 1023, with 4096 as gain 1.0 and 0.5 for
    // rounding. With black at 64, gain 4096 gives 1023 and 8192 gives 544. Very small gains would
    // pass 16 bits, so the result saturates.
    return static_cast<uint32_t>(
        base::SaturateCast<uint16_t>((1023.0 - black) * 4096.0 / gain + black + 0.5));
  };
  (void)regs.Queue(imx303::reg::kWbClipRed, clip(red), 2);
  (void)regs.Queue(imx303::reg::kWbClipBlue, clip(blue), 2);
  // A failed update is only logged, since the method returns nothing.
  if (regs.Trigger(false, kI2CUpdateNoCheck) != 0 && DbgLevelGet() >= 10) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "%s: WBClip update failred", NameGet());
  }
}
