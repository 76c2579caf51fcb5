// IMX343: exposure, gains and frame length, frame by frame. Each update queues its registers and
// fires them with one Trigger of its update kind, so the writes land within one vertical blank or
// not at all; the driver's frame-length fields and last gain codes change only when the trigger
// succeeded. Nothing here allocates, locks or logs on success.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"

namespace {

constexpr uint32_t kMinLines = 2;
// Used by SensorShutterValueQuery alone; the register updates clamp to kMinLines instead.
constexpr uint32_t kMinShutterLines = 4;
// With 256 as 1.0 x, code 224 gives 65536 / (256 - 224) = 2048.
constexpr uint32_t kGainLimitCode = 224;  ///< 8.0 x.
// The register holds the gain divided by 8, and 2047 / 8 = 255 is the largest value that fits its
// byte.
constexpr uint32_t kDigitalGainMax = 2047;
// Both masks clear bit 0, so line counts reach the sensor even; this one is 18 bits wide and the
// frame-length mask 19.
constexpr uint32_t kSifrMask = 0x3FFFE;
constexpr uint32_t kFrameLengthMask = 0x7FFFE;
constexpr uint32_t kBracketingRate = 12800;  ///< 50 frames a second, × 256.

enum UpdateKind : uint32_t {
  kExposure = 1,
  kFrameLength = 2,
  kAnalogGain = 3,
  kExposureAndFrameLength = 4,
  kDigitalGain = 5,
};

/// `lines` masked to the alignment, and never below one alignment step.
uint32_t Align(uint32_t lines, uint32_t mask) {
  const uint32_t masked = lines & mask;
  // The second branch returns the mask's lowest set bit. With kSifrMask, 1001 lines become 1000,
  // while 1 line masks to 0 and so becomes 2.
  return masked != 0 ? masked : (mask & (~mask + 1));
}

// Unsigned subtraction would wrap to a huge count when b exceeds a, and the clamps that use this
// result would then let any exposure through.
uint32_t MinusOrZero(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

/// Whole lines of `t` pixel clocks beyond the fine integration time; 0 when t is shorter.
static uint32_t LinesOf(uint32_t t, uint32_t fine, uint32_t lineLength) {
  // For t = 43000, fine = 760 and a line of 4224 clocks, 42240 / 4224 gives 10 lines. A line
  // length of 0 gives 0.
  return base::DivideOrZero(MinusOrZero(t, fine), lineLength);
}

uint32_t CImageSensorIMX343::coarseIntLinesMinGet(unsigned int) const { return 4; }

// The result is in pixel clocks, and the factor 4 must agree with coarseIntLinesMinGet. A mode
// without a record uses the current line length.
uint32_t CImageSensorIMX343::MinEITGet(unsigned int mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  const uint32_t line = record != nullptr ? record->lineLength : totalH;
  return FineIntegrationGet(mode) + 4 * line;
}

uint32_t CImageSensorIMX343::MaxIntegrationTimeGet(unsigned int mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr || record->pixelClock == 0) return 0;
  // Microseconds, multiplied out in 64 bits before dividing. For example, 3000 lines of 4224
  // clocks at 633.6 MHz give 20000; the product before the division is far beyond 32 bits.
  return static_cast<uint32_t>(uint64_t{maxCoarseLines} * record->lineLength * 1'000'000 /
                               record->pixelClock);
}

// Answers which exposure a request would be rounded to, without writing anything. Whole lines are
// cut to a multiple of four: with fine = 760 and totalH = 4224, a t of 43000 gives 10 lines, cut
// to 8, and returns 760 + 8 * 4224 = 34552.
uint32_t CImageSensorIMX343::SensorShutterValueQuery(unsigned int t) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned int>(currentConfig));
  uint32_t lines = LinesOf(t, fine, totalH) & ~3U;
  if (lines < kMinShutterLines) lines = kMinShutterLines;
  return fine + lines * totalH;
}

uint32_t CImageSensorIMX343::ExposureUpdate(unsigned int t) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned int>(currentConfig));
  const uint32_t ceiling = MinusOrZero(totalV / 2, exposureMargin);
  // The lower bound is applied last, so it wins when a short frame brings the ceiling down to 0.
  const uint32_t lines = std::max(std::min(LinesOf(t, fine, totalH), ceiling), kMinLines);
  (void)TripleBytesUpdateQueue(imx343::reg::kCoarseIntegration, Align(lines, alignmentMask));
  return TriggerKind(kExposure);
}

// Both exposures go out under one trigger and so take effect together. A tSifr of 0 leaves the
// SIFR register as it was.
uint32_t CImageSensorIMX343::ExposureUpdate(unsigned int t, unsigned int tSifr) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned int>(currentConfig));
  const uint32_t ceiling = MinusOrZero(totalV / 2, exposureMargin);
  const uint32_t lines = std::max(std::min(LinesOf(t, fine, totalH), ceiling), kMinLines);
  (void)TripleBytesUpdateQueue(imx343::reg::kCoarseIntegration, Align(lines, alignmentMask));
  if (tSifr != 0) {
    const uint32_t sifr = std::max(std::min(LinesOf(tSifr, fine, totalH), ceiling), kMinLines);
    (void)TripleBytesUpdateQueue(imx343::reg::kSifrCoarseIntegration, Align(sifr, kSifrMask));
  }
  return TriggerKind(kExposure);
}

uint32_t CImageSensorIMX343::ExposureWithTotalVUpdate(unsigned int frameLines, unsigned int t) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned int>(currentConfig));
  // The ceiling comes from the frame length being set, not from totalV, because both registers
  // change under the same trigger.
  const uint32_t ceiling = MinusOrZero(frameLines, exposureMargin);
  const uint32_t lines = std::max(std::min(ceiling, LinesOf(t, fine, totalH)), kMinLines);
  (void)TripleBytesUpdateQueue(imx343::reg::kCoarseIntegration, Align(lines, alignmentMask));
  (void)TripleBytesUpdateQueue(imx343::reg::kFrameLength, frameLines & kFrameLengthMask);
  const uint32_t result = TriggerKind(kExposureAndFrameLength);
  // totalV keeps the requested count, while the register gets it with bit 0 cleared: 3025 is
  // stored here and 3024 is sent.
  if (result == 0) totalV = frameLines;
  return result;
}

uint32_t CImageSensorIMX343::ExposureWithTotalVUpdate(unsigned int frameLines,
                                                      unsigned int sifrTotalV, unsigned int t,
                                                      unsigned int tSifr) {
  const uint32_t fine = FineIntegrationGet(static_cast<unsigned int>(currentConfig));
  const uint32_t ceiling = MinusOrZero(frameLines, exposureMargin);
  const uint32_t lines = std::max(std::min(ceiling, LinesOf(t, fine, totalH)), kMinLines);
  (void)TripleBytesUpdateQueue(imx343::reg::kCoarseIntegration, Align(lines, alignmentMask));
  // The SIFR registers are queued only when both its frame length and its exposure are given. They
  // share the main frame's ceiling and its trigger.
  if (sifrTotalV != 0 && tSifr != 0) {
    const uint32_t sifr = std::min(ceiling, LinesOf(tSifr, fine, totalH));
    (void)TripleBytesUpdateQueue(imx343::reg::kSifrCoarseIntegration,
                                 sifr < kMinLines ? kMinLines : Align(sifr, kSifrMask));
    (void)TripleBytesUpdateQueue(imx343::reg::kSifrFrameLength, sifrTotalV & kSifrMask);
    UpdateSifrQuietTime();
  }
  (void)TripleBytesUpdateQueue(imx343::reg::kFrameLength, FrameSizeQuery(frameLines, false));
  const uint32_t result = TriggerKind(kExposureAndFrameLength);
  if (result == 0) {
    if (sifrTotalV != 0) sifrFrameLength = sifrTotalV;
    totalV = frameLines;
  }
  return result;
}

// Rates are in 1/256 frames a second. The request is clamped to the mode's range, and the rate
// actually used is returned. At 633.6 MHz with 4224 clocks a line, a rate of 7680 (30 frames a
// second) gives 5000 lines.
uint32_t CImageSensorIMX343::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig& mode = Mode();
  const uint16_t clamped = std::clamp(rate, mode.minFrameRate, mode.maxFrameRate);
  const uint64_t lines =
      base::DivideOrZero(uint64_t{mode.pixelClock} * 256, uint64_t{mode.lineLength} * clamped);
  // The count is written straight to the sensor, not queued, as a top byte and a low word with bit
  // 0 cleared: 70001 (0x11171) goes out as 0x01 and 0x1170.
  const auto frameLines = static_cast<uint32_t>(lines);
  (void)RegOneByteUpdate(imx343::reg::kFrameLength, (frameLines >> 16) & 0x7F);
  (void)RegOneWordUpdate(imx343::reg::kFrameLength + 1, frameLines & 0xFFFE);
  totalV = frameLines;
  return clamped;
}

uint32_t CImageSensorIMX343::TotalVSizeSet(unsigned int frameLines) {
  (void)TripleBytesUpdateQueue(imx343::reg::kFrameLength, frameLines & kFrameLengthMask);
  const uint32_t result = TriggerKind(kFrameLength);
  if (result == 0) totalV = frameLines;
  return result;
}

uint32_t CImageSensorIMX343::TotalVSizeSet(unsigned int frameLines, unsigned int sifrTotalV) {
  (void)TripleBytesUpdateQueue(imx343::reg::kFrameLength, frameLines & kFrameLengthMask);
  // A sifrTotalV of 0 queues no SIFR frame length, and the main one is triggered alone.
  if (sifrTotalV != 0) {
    (void)TripleBytesUpdateQueue(imx343::reg::kSifrFrameLength, sifrTotalV & 0xFF'FFFF);
    UpdateSifrQuietTime();
  }
  const uint32_t result = TriggerKind(kFrameLength);
  if (result == 0) {
    sifrFrameLength = sifrTotalV;
    totalV = frameLines;
  }
  return result;
}

uint32_t CImageSensorIMX343::FrameSizeQuery(unsigned int lines, bool roundUp) const {
  // An odd count goes either way: 3025 becomes 3026 when rounding up and 3024 otherwise. Only the
  // downward path also limits the value to the register's width.
  return roundUp ? (lines + 1) & ~1U : lines & kFrameLengthMask;
}

uint32_t CImageSensorIMX343::GetMinVSizeForBracketing() {
  const sCImageSensorConfig& mode = Mode();
  // Modes above 1 use their own frame length. Modes 0 and 1 get the length for 50 frames a second:
  // 633.6 MHz with 4224 clocks a line gives 3000.
  if (currentConfig > 1) return mode.frameLength;
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{mode.pixelClock} * 256,
                                                  uint64_t{mode.lineLength} * kBracketingRate));
}

uint32_t CImageSensorIMX343::LatchPointLineCountGet(eImageSensorUpdateType) { return 1; }

// Gains.

uint32_t CImageSensorIMX343::SensorAnalogGainQuery(unsigned short& gain) {
  // Below 1.0 x is outside the sensor's range: it is taken as 1.0 x (code 0).
  const uint32_t request = std::max<uint32_t>(gain, kUnity);
  // The code follows gain = 65536 / (256 - code), so a request of 512 gives 256 - 128 = 128.
  // Requests beyond 2048 stop at the limit code.
  uint32_t code = std::min<uint32_t>(256 - 65536 / request, kGainLimitCode);
  uint32_t achieved = 65536 / (256 - code);
  // Truncation can pick a code just above the request, so it steps back one. A request of 700
  // first gives code 163, which achieves 704, then settles on 162 with 697.
  if (request < achieved && code != 1) {
    --code;
    achieved = 65536 / (256 - code);
  }
  // The argument is also an output: the caller gets back the gain the sensor will really apply.
  gain = static_cast<unsigned short>(achieved);
  return code;
}

uint32_t CImageSensorIMX343::AnalogGainUpdate(uBTColorEntry16 gains) {
  unsigned short gain = gains.channel[0];
  const auto code = static_cast<uint16_t>(SensorAnalogGainQuery(gain));
  // An unchanged code returns success without any bus traffic, which relies on lastGainCode
  // matching what the sensor holds.
  if (code == lastGainCode) return 0;
  (void)OneByteUpdateQueue(imx343::reg::kAnalogGain, static_cast<uint8_t>(code));
  // With SIFR active, this overload gives both readouts the same code.
  if (sifrSkipState != 0) {
    (void)OneByteUpdateQueue(imx343::reg::kSifrAnalogGain, static_cast<uint8_t>(code));
  }
  const uint32_t result = TriggerKind(kAnalogGain);
  // A refused trigger sent nothing: keep the old code, so the next update writes again.
  if (result == 0) lastGainCode = code;
  return result;
}

// Sets the two gains separately, and a SIFR gain of 0 means leave it alone. Unlike the single-gain
// overload it has no early return, because the skip ratio is queued on each call.
uint32_t CImageSensorIMX343::AnalogGainUpdate(uBTColorEntry16 gains, uBTColorEntry16 sifrGains) {
  unsigned short gain = gains.channel[0];
  const auto code = static_cast<uint16_t>(SensorAnalogGainQuery(gain));
  const bool mainChanged = code != lastGainCode;
  if (mainChanged) {
    (void)OneByteUpdateQueue(imx343::reg::kAnalogGain, static_cast<uint8_t>(code));
  }
  uint16_t sifrCode = lastSifrGainCode;
  bool sifrChanged = false;
  if (sifrGains.channel[0] != 0) {
    unsigned short sifrGain = sifrGains.channel[0];
    sifrCode = static_cast<uint16_t>(SensorAnalogGainQuery(sifrGain));
    sifrChanged = sifrCode != lastSifrGainCode;
    if (sifrChanged) {
      (void)OneByteUpdateQueue(imx343::reg::kSifrAnalogGain, static_cast<uint8_t>(sifrCode));
    }
  }
  (void)OneByteUpdateQueue(imx343::reg::kSifrSkipRatio, static_cast<uint8_t>(sifrSkipValue));
  const uint32_t result = TriggerKind(kAnalogGain);
  if (result == 0) {
    // Each code is recorded only if it was queued and the trigger went through, so a refused one
    // is sent again next time.
    if (mainChanged) lastGainCode = code;
    if (sifrChanged) lastSifrGainCode = sifrCode;
  }
  return result;
}

uint32_t CImageSensorIMX343::DigitalGainUpdate(uBTColorEntry16 gains) {
  const auto value =
      static_cast<uint8_t>(std::min<uint32_t>(gains.channel[0], kDigitalGainMax) / 8);
  (void)OneByteUpdateQueue(imx343::reg::kDigitalGain, value);
  // A value of 0 is written to the main register but not passed on to the SIFR one.
  if (value != 0 && sifrSkipState != 0) {
    (void)OneByteUpdateQueue(imx343::reg::kSifrDigitalGain, value);
  }
  return TriggerKind(kDigitalGain);
}

uint32_t CImageSensorIMX343::DigitalGainUpdate(uBTColorEntry16 gains, uBTColorEntry16 sifrGains) {
  const auto value =
      static_cast<uint8_t>(std::min<uint32_t>(gains.channel[0], kDigitalGainMax) / 8);
  (void)OneByteUpdateQueue(imx343::reg::kDigitalGain, value);
  // Here 0 means no SIFR update, tested before scaling, so a request of 1 to 7 still writes 0.
  if (sifrGains.channel[0] != 0) {
    (void)OneByteUpdateQueue(
        imx343::reg::kSifrDigitalGain,
        static_cast<uint8_t>(std::min<uint32_t>(sifrGains.channel[0], kDigitalGainMax) / 8));
  }
  return TriggerKind(kDigitalGain);
}

// Stores the inverse as 65536 / factor: 256 stays 256 and 64 becomes 1024. Other factors set the
// flag to 1 and keep the previous stored value.
uint32_t CImageSensorIMX343::InverseBinningGainFactorSet(unsigned short factor) {
  if (factor == 256) {
    inverseBinningGainFactor = 256;
    inverseBinningGainFlag = 1;
  } else if (factor == 64) {
    inverseBinningGainFactor = 1024;
    inverseBinningGainFlag = 2;
  } else {
    inverseBinningGainFlag = 1;
  }
  return 0;
}

uint32_t CImageSensorIMX343::InfoGet(sCImageSensorInfo* info) const {
  if (info == nullptr) return 1;
  const sCImageSensorConfig& mode = Mode();
  *info = sCImageSensorInfo{};
  info->i2cAddress = imx343::kAddress;
  info->i2cSpeed = 1'000'000;
  info->driverWords[0] = imx343::kModes;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  // The longest frame in microseconds, from a rate in 1/256 frames a second: 7680 gives 33333, and
  // a minimum rate of 0 gives 0.
  info->maxFrameDuration = base::DivideOrZero(256'000'000U, uint32_t{mode.minFrameRate});
  // A raw copy, so moduleRecord must be at least as large as info->module and have the same
  // layout.
  std::memcpy(&info->module, moduleRecord, sizeof info->module);
  info->driverPair[0] = 376;
  info->driverPair[1] = 312;
  info->sensorKind = 0;
  return 0;
}
