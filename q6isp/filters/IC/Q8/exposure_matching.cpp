// The slave's exposure from the master's: timing, ratio, caps, smoothing and second readout.
#include "q6isp/filters/IC/Q8/exposure_matching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"

namespace q6isp::ic {
namespace {

// Derives a slave camera's exposure from its master's, so that two different sensors deliver
// matching brightness in step. SyncExposureOf and SyncExposureSet convert between the metadata
// record and the working form. ExposureMatching changes the slave's working form in a fixed order:
// timing, ratio, exposure cap, gain cap, smoothing, second readout; each step reads what the
// earlier ones left. ExposureMatchingFinish then adds the exposure in microseconds and the flags.
// Exposures are in sensor clock ticks, frame lengths in lines, and gains have 256 as unity.
constexpr float kUnity = 256.0F;
constexpr double kMicros = 1'000'000.0;
constexpr float kEightMs = 8200.0F;  ///< µs: below it the tele rule scales by the ratio.
constexpr float kSifrFraction = 0.25F;
constexpr uint16_t kFlagsSmoothed = 0x8000;
constexpr uint16_t kFlagsMatched = 0xFE;
constexpr uint16_t kSmoothingBits = 0x8000 | 0x2;

uint32_t Ticks(double value) { return base::SaturateCast<uint32_t>(value); }

/// The gain scaled by old / new exposure, 0 for a new exposure of 0.
uint32_t Compensated(uint32_t gain, uint32_t before, uint32_t after) {
  // No gain can make up for an exposure of 0. Otherwise the product is kept: gain 512 with the
  // exposure cut from 1,000 to 500 ticks becomes 1,024.
  if (after == 0) return 0;
  return Ticks(static_cast<double>(gain) * before / after);
}

/// Step 3: a ratio of at least 1 lengthens the exposure and moves the rest into gain.
void RatioUp(const CSyncTiming& slaveTiming, const sSyncExposure& master, sSyncExposure& slave,
             const sMatchSettings& settings) {
  const uint32_t exposure = slave.exposure;
  // The frame's length in slave ticks, the upper bound for the exposure in either rule below.
  const double frameTime = static_cast<double>(slave.frameLength) * slaveTiming.LineLengthGet();
  const float ratio = settings.exposureRatio;
  double matched = 0;
  if (settings.eightMsRule) {
    const double limit = static_cast<double>(kEightMs) * slaveTiming.ClockGet() / kMicros;
    if (exposure <= limit) {
      matched = std::min(frameTime, static_cast<double>(exposure) * ratio);
    } else {
      // Above the limit the exposure is not lengthened, just held within the frame, and the whole
      // ratio goes into gain.
      matched = frameTime <= exposure ? frameTime : exposure;
    }
  } else {
    matched = std::min(frameTime,
                       static_cast<double>(exposure) * std::min(ratio, settings.maxExposureRatio));
  }
  slave.exposure = Ticks(matched);
  // Gain supplies what the exposure could not: with exposure 10,000, ratio 4 and a largest
  // exposure ratio of 2, the exposure becomes 20,000 and a master gain of 256 becomes 512, four
  // times the light in all.
  slave.analogGain = slave.exposure == 0 ? 0
                                         : Ticks(static_cast<double>(master.analogGain) * ratio *
                                                 exposure / static_cast<double>(slave.exposure));
}

/// Step 4: a ratio below 1 lowers the gain, and below unity gain the exposure.
void RatioDown(const sSyncExposure& master, sSyncExposure& slave, float ratio) {
  const float gain = static_cast<float>(master.analogGain) * ratio;
  if (gain >= kUnity) {
    slave.analogGain = base::SaturateCast<uint32_t>(gain);
    return;
  }
  slave.analogGain = 256;
  // Gain stays at unity and the exposure takes the rest: 25,600 ticks at gain 512 and ratio 0.25
  // give 100 × 512 × 0.25 = 12,800. The whole-number division comes first, so a remainder below
  // 256 ticks is dropped.
  slave.exposure = Ticks(static_cast<double>(slave.exposure / 256) * master.analogGain * ratio);
}

/// Step 5: the slave's exposure cap, in whole flicker periods above one.
void ExposureCap(const CSyncTiming& slaveTiming, const sMatchSettings& settings, uint32_t period,
                 sSyncExposure& slave) {
  if (settings.exposureCapUs == 0) return;
  double limit =
      std::min(static_cast<double>(slave.exposure),
               static_cast<double>(slaveTiming.ClockGet()) * settings.exposureCapUs / kMicros);
  // The limit is already the smaller of exposure and cap, so an exposure below the cap is cut to
  // whole periods too. The 0.025 forgives a near miss: with a period of 1,000, a limit of 2,980
  // counts as 3 periods and not 2.
  if (period != 0 && period < limit) limit = std::floor(limit / period + 0.025) * period;
  const uint32_t before = slave.exposure;
  // The rounding may lift the limit slightly, so the minimum keeps this step from lengthening the
  // exposure.
  slave.exposure = std::min(slave.exposure, Ticks(limit));
  slave.analogGain = Compensated(slave.analogGain, before, slave.exposure);
}

/// Step 6: the three gains folded into the analogue gain under the slave's gain cap.
void GainCap(const sMatchSettings& settings, sSyncExposure& slave) {
  if (settings.gainCap == 0) return;
  // The 64-bit product holds the multiplied gains: 512 × 512 / 256 × 256 / 256 folds to 1,024.
  // Gain above the cap is given up, not moved into exposure.
  const uint64_t folded =
      uint64_t{slave.analogGain} * slave.ispGain / 256 * slave.digitalGain / 256;
  slave.ispGain = 256;
  slave.digitalGain = 256;
  slave.analogGain = static_cast<uint32_t>(std::min<uint64_t>(folded, settings.gainCap));
}

/// Step 7: a change the master smooths is averaged with what the slave applies now.
void Smoothing(const sSyncExposure& master, const sMatchSettings& settings, sSyncExposure& slave) {
  // Both bits must be set in the master's flags, and an applied exposure of 0 leaves nothing to
  // average with or divide by.
  if ((master.flags & kSmoothingBits) != kSmoothingBits || settings.appliedExposure == 0) return;
  // 16,777,216 is 256³, which turns the product of three gains into a plain factor.
  const double product =
      static_cast<double>(slave.analogGain) * slave.ispGain * slave.digitalGain / 16777216.0;
  const double average =
      (static_cast<double>(settings.appliedExposure) * settings.appliedGainFactor +
       static_cast<double>(slave.exposure) * product) /
      2;
  // The average would need a gain of unity or less at the applied exposure, so no combined gain is
  // set.
  if (settings.appliedExposure >= average) return;
  slave.flags = static_cast<uint16_t>(slave.flags | kFlagsSmoothed);
  // The gain that reaches the average at the exposure applied now: 1,000 ticks at factor 2
  // averaged with 1,000 at factor 4 is 3,000, so the result is 768.
  double combined = average * 256 / settings.appliedExposure;
  if (settings.gainCap != 0) combined = std::min(combined, static_cast<double>(settings.gainCap));
  slave.combinedGain = Ticks(combined);
}

/// Step 8: the second readout at the master's relative line, or none.
void SecondReadout(const CSyncTiming& slaveTiming, const sSyncExposure& master,
                   const sMatchSettings& settings, uint32_t period, sSyncExposure& slave) {
  if (!settings.sifr || (master.sifrSkip == 0 && master.sifrEnable == 0)) {
    slave.sifrLine = 0;
    slave.sifrExposure = 0;
    slave.sifrAnalogGain = 0;
    slave.sifrIspGain = 0;
    slave.sifrSkip = 0;
    slave.sifrEnable = 0;
    slave.sifrWord = 0;
    return;
  }
  slave.sifrLine = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{slave.frameLength} * master.sifrLine + master.frameLength / 2,
                         uint64_t{master.frameLength}));
  const uint64_t ticksPerLine = slaveTiming.LineLengthGet();
  // The main exposure has to fit into the lines after the second readout; a readout at or past the
  // frame's end leaves no room.
  const uint64_t room =
      slave.frameLength > slave.sifrLine ? (slave.frameLength - slave.sifrLine) * ticksPerLine : 0;
  const uint32_t before = slave.exposure;
  if (slave.exposure > room) {
    slave.exposure = static_cast<uint32_t>(room);
    if (period != 0 && slave.exposure > period) slave.exposure -= slave.exposure % period;
    slave.analogGain = Compensated(slave.analogGain, before, slave.exposure);
  }
  // This has to follow the cut above, since the second exposure is derived from the final main
  // exposure and gain. Its own limit is the time before its readout line.
  SetSifrParam(slave, kSifrFraction, static_cast<uint32_t>(slave.sifrLine * ticksPerLine), period);
  slave.sifrSkip = master.sifrSkip;
  slave.sifrEnable = master.sifrEnable;
  slave.sifrWord = master.sifrWord;
}

}  // namespace

sSyncExposure SyncExposureOf(const sAEMetaData& record) {
  sSyncExposure exposure;
  exposure.flags = record.status;
  exposure.exposure = record.exposure;
  exposure.analogGain = record.analogGain;
  // The record's digital gain travels as ispGain, and SyncExposureSet writes it back the same way.
  exposure.ispGain = record.digitalGain;
  exposure.frameLength = record.vFrameSize;
  exposure.flicker = record.flickerFreq;
  exposure.sifrLine = record.sifrRDOffset;
  exposure.sifrExposure = record.sifrExposure;
  exposure.sifrAnalogGain = record.sifrAnalogGain;
  exposure.sifrDigitalGain = record.sifrDigitalGain;
  exposure.sifrIspGain = record.sifrIspGain;
  exposure.sifrSkip = record.sifrSkip;
  exposure.sifrEnable = record.sifrOn;
  std::memcpy(&exposure.sifrWord, &record.sifrWeight, sizeof(exposure.sifrWord));
  return exposure;
}

void SyncExposureSet(sAEMetaData& record, const sSyncExposure& exposure) {
  record.status = exposure.flags;
  record.exposure = exposure.exposure;
  // The record's gains are narrower than the working ones, so a gain of 70,000 is stored as 65,535
  // and does not wrap.
  record.analogGain = base::SaturateCast<uint16_t>(exposure.analogGain);
  record.digitalGain = base::SaturateCast<uint16_t>(exposure.ispGain);
  record.vFrameSize = exposure.frameLength;
  record.sifrRDOffset = exposure.sifrLine;
  record.sifrExposure = exposure.sifrExposure;
  record.sifrAnalogGain = base::SaturateCast<uint16_t>(exposure.sifrAnalogGain);
  record.sifrDigitalGain = base::SaturateCast<uint16_t>(exposure.sifrDigitalGain);
  record.sifrIspGain = base::SaturateCast<uint16_t>(exposure.sifrIspGain);
  record.sifrSkip = base::SaturateCast<uint8_t>(exposure.sifrSkip);
  record.sifrOn = exposure.sifrEnable;
  std::memcpy(&record.sifrWeight, &exposure.sifrWord, sizeof(record.sifrWeight));
  // A combined gain of 0 means that smoothing set none, and the record keeps its intermediate
  // gain.
  if (exposure.combinedGain != 0) {
    record.intermediateGain = base::SaturateCast<uint16_t>(exposure.combinedGain);
  }
}

// The flicker word is a frequency in 1/32,768 Hz: 100 Hz is 3,276,800, which at a 24 MHz clock
// gives 240,000 ticks. A word of 0 gives a period of 0, which the other steps take as no flicker
// rounding.
uint32_t FlickerPeriod(uint32_t slaveClock, uint32_t flicker) {
  if (flicker == 0) return 0;
  return base::SaturateCast<uint32_t>(static_cast<float>(slaveClock) * 32768.0F /
                                      static_cast<float>(flicker));
}

// Expects `record` to hold the master's values: ticks of the master's clock and the master's frame
// length. Ticks are rescaled to keep the duration, so 10,000 at 24 MHz become 20,000 at 48 MHz.
void AdjustSlaveTiming(const CSyncTiming& master, const CSyncTiming& slave,
                       bool masterIsCamSyncState1, sSyncExposure& record) {
  const double clockRatio =
      master.ClockGet() != 0 ? static_cast<double>(slave.ClockGet()) / master.ClockGet() : 0.0;
  record.exposure = Ticks(record.exposure * clockRatio);
  if (record.sifrExposure != 0) record.sifrExposure = Ticks(record.sifrExposure * clockRatio);
  const float frameTime = std::max(
      master.LineTimeGet() * static_cast<float>(master.FrameSizeQuery(record.frameLength, false)),
      slave.MinFrameTimeGet());
  const float lineTime = slave.LineTimeGet();
  const float lines = lineTime > 0.0F ? frameTime / lineTime : 0.0F;
  const uint32_t before = record.frameLength;
  // In this state the slave's frame is kept 3 lines shorter than the master's time, else 3 lines
  // longer: before the sensor's own adjustment, 1,000.4 lines give 997 or 1,001 + 3.
  if (masterIsCamSyncState1) {
    const int64_t down = static_cast<int64_t>(std::floor(lines)) - 3;
    record.frameLength =
        slave.FrameSizeQuery(static_cast<uint32_t>(std::max<int64_t>(down, 0)), false);
  } else {
    record.frameLength =
        slave.FrameSizeQuery(base::SaturateCast<uint32_t>(std::ceil(lines)), true) + 3;
  }
  // Uses the old length as divisor, which is why it was saved before the frame length changed.
  record.sifrLine = static_cast<uint32_t>(base::DivideOrZero(
      uint64_t{record.sifrLine} * record.frameLength + before / 2, uint64_t{before}));
}

// Gives the second readout `fraction` of the main exposure's light, split between time and gain.
// Whole flicker periods are preferred, and `maxSifr` bounds the time.
void SetSifrParam(sSyncExposure& record, float fraction, uint32_t maxSifr, uint32_t period) {
  const uint64_t total = uint64_t{record.exposure} * record.analogGain / 256;
  const auto part = static_cast<uint64_t>(static_cast<double>(total) * fraction);
  const uint64_t p = period;
  uint64_t sifr = 0;
  if (part < p) {
    // The share is shorter than a period. With a period of 1,000 and fraction 0.25, a total of
    // 3,000 gets a full period although its share is 750.
    if (total >= p) {
      sifr = p;
    } else if (2 * total >= p) {
      const double half = static_cast<double>(p) / 2;
      // Blends between the share at half a period and the full total at one period, so the
      // exposure does not jump: a total of 750 has weight 0.5 and gives 468.
      const double w = (static_cast<double>(total) - half) / (static_cast<double>(p) - half);
      sifr = static_cast<uint64_t>(w * static_cast<double>(total) +
                                   (1 - w) * static_cast<double>(part));
    } else {
      sifr = part;
    }
    record.sifrAnalogGain = 256;
  } else {
    const float s = std::sqrt(fraction);
    const float g = (fraction / s) * static_cast<float>(record.analogGain);
    // The square root splits the reduction evenly between time and gain. If that would put the
    // gain below unity, time takes the remainder.
    const auto x = static_cast<uint64_t>((g < kUnity ? s * g / kUnity : s) *
                                         static_cast<float>(record.exposure));
    // Without a flicker period (a flicker word of 0) there are no whole periods to cut to.
    uint64_t y = p != 0 ? (x + p - 1) / p * p : x;
    // Rounding up past the share would need a gain below unity, so one period is taken back: share
    // 2,500 and 3,000 ticks become 2,000 ticks at gain 320.
    if (y > part) y -= p;
    sifr = y;
    record.sifrAnalogGain =
        sifr == 0 ? 0 : static_cast<uint32_t>(base::DivideOrZero(part * 256, sifr));
  }
  if (sifr > maxSifr) {
    const uint64_t before = sifr;
    sifr = maxSifr;
    // Cuts to whole periods if at least one fits, else uses the full limit. Gain makes up the
    // loss: 3,000 ticks under a limit of 2,500 become 2,000 at 1.5 times the gain.
    if (p != 0 && maxSifr >= p) sifr = maxSifr / p * p;
    record.sifrAnalogGain =
        sifr == 0 ? 0 : static_cast<uint32_t>(uint64_t{record.sifrAnalogGain} * before / sifr);
  }
  record.sifrExposure = base::SaturateCast<uint32_t>(sifr);
  record.sifrIspGain = record.ispGain;
}

// On entry `slave` must carry the master's timing values, because the first change converts them
// to the slave's clock and lines.
void ExposureMatching(const CSyncTiming& masterTiming, const CSyncTiming& slaveTiming,
                      const sSyncExposure& master, sSyncExposure& slave, float ratio,
                      const sMatchSettings& settings) {
  // Taken from the slave's clock, since the exposures compared with it are in slave ticks by then.
  const uint32_t period = FlickerPeriod(slaveTiming.ClockGet(), master.flicker);
  AdjustSlaveTiming(masterTiming, slaveTiming, settings.masterIsCamSyncState1, slave);
  // The argument selects the branch and scales in RatioDown, while RatioUp reads its ratio from
  // `settings`.
  if (ratio >= 1.0F) {
    RatioUp(slaveTiming, master, slave, settings);
  } else {
    RatioDown(master, slave, ratio);
  }
  ExposureCap(slaveTiming, settings, period, slave);
  // Follows the exposure cap because shortening the exposure raises the gain that is limited here.
  GainCap(settings, slave);
  Smoothing(master, settings, slave);
  SecondReadout(slaveTiming, master, settings, period, slave);
}

void ExposureMatchingFinish(const CSyncTiming& slaveTiming, const sMatchSettings& settings,
                            sSyncExposure& slave) {
  // Multiplied in 64 bits before dividing: 240,000 ticks at 24 MHz are 10,000 µs, and a clock of 0
  // gives 0.
  slave.exposureUs = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{slave.exposure} * 1'000'000, uint64_t{slaveTiming.ClockGet()}));
  if (!settings.keepSifr) {
    slave.sifrSkip = 0;
    slave.sifrEnable = 0;
  }
  // Added with OR so that a smoothing flag set during matching survives.
  slave.flags = static_cast<uint16_t>(slave.flags | kFlagsMatched);
}

}  // namespace q6isp::ic
