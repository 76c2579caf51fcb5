#include "q6isp/drivers/Algorithm/3A/Q8/slave_exposure.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace q6isp::ae {
namespace {

constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kUnity = 256;
/// Above this integration a more sensitive slave keeps the master's time and lowers its gain.
constexpr uint64_t kLongestGainTradeUs = 8'200;

uint64_t WholePeriods(uint64_t ticks, uint64_t period) {
  return period == 0 ? ticks : ticks / period * period;
}

uint16_t Gain(uint64_t value) { return base::SaturateCast<uint16_t>(value); }

uint64_t Eit(uint64_t integration, uint32_t analog, uint32_t digital, uint32_t ratio) {
  return (((integration * analog >> 8) * digital >> 8) * ratio) >> 8;
}

}  // namespace

uint64_t SlaveExposureRules::FlickerPeriod(uint32_t clockRate) const {
  return base::DivideOrZero((uint64_t{clockRate} << 15) + flickerFreq_ / 2, uint64_t{flickerFreq_});
}

uint32_t SlaveExposureRules::MasterFrameLines(uint32_t lines, bool splitPD,
                                              const SlaveSensorTiming& master,
                                              const SlaveSensorTiming& slave) const {
  const float lineTime = splitPD ? master.splitPDLineTime : master.lineTime;
  if (master.clockRate == 0 || slave.clockRate == 0 || !(lineTime > 0)) return lines;
  const float masterTime = std::max(static_cast<float>(lines) * lineTime,
                                    splitPD ? master.splitPDMinFrameTime : master.minFrameTime);
  const float slaveTime = slave.minFrameTime + (master.sync ? slave.syncOffset : 0.0f);
  const uint32_t wanted = base::SaturateCast<uint32_t>(std::max(masterTime, slaveTime) / lineTime);
  return base::AlignUp<uint32_t>(wanted, std::max<uint32_t>(master.granularity, 1));
}

uint32_t SlaveExposureRules::SlaveFrameLines(float masterFrameTime, const SlaveSensorTiming& master,
                                             const SlaveSensorTiming& slave) const {
  if (master.sync) {
    masterFrameTime -= slave.syncOffset;
  } else if (slave.sync) {
    masterFrameTime += slave.syncOffset;
  }
  if (!(slave.lineTime > 0)) return 0;
  const uint32_t lines =
      base::SaturateCast<uint32_t>(std::max(masterFrameTime, slave.minFrameTime) / slave.lineTime);
  const uint32_t granularity = std::max<uint32_t>(slave.granularity, 1);
  return slave.sync ? base::AlignUp<uint32_t>(lines, granularity)
                    : base::AlignDown<uint32_t>(lines, granularity);
}

void SlaveExposureRules::Follow(const MasterExposure& result, SlaveExposure& update,
                                const SlaveSensorTiming& master, const SlaveSensorTiming& slave,
                                uint32_t maxIntegrationUs, uint32_t gainBudget,
                                bool subtractMargin) const {
  if (master.clockRate == 0 || slave.clockRate == 0) return;
  const uint64_t period = FlickerPeriod(slave.clockRate);

  const float masterLineTime = result.splitPD ? master.splitPDLineTime : master.lineTime;
  update.frameLines =
      SlaveFrameLines(static_cast<float>(result.frameLines) * masterLineTime, master, slave);

  update.sifrOn = result.sifrOn;
  update.sifrSkip = result.sifrSkip;
  const bool sifr = result.sifrOn != 0 || result.sifrSkip != 0;
  update.sifrRDOffset = sifr ? slave.sifrOffset : 0;

  // The longest integration: the caller's limit, and what the slave's frame leaves after its
  // blanking and short-exposure read-out.
  const uint64_t byTime = uint64_t{maxIntegrationUs} * slave.clockRate / kMicrosPerSecond;
  const uint64_t unread = uint64_t{update.sifrRDOffset} + slave.blankingLines;
  const uint64_t readLines = update.frameLines > unread ? update.frameLines - unread : 0;
  uint64_t byFrame = readLines * slave.lineLength;
  const uint64_t margin = subtractMargin ? slave.integrationMargin : 0;
  byFrame = byFrame > margin ? byFrame - margin : 0;
  const uint64_t longest = std::min(byTime, byFrame);
  update.exposure = base::SaturateCast<uint32_t>(
      std::min(longest, uint64_t{result.exposure} * slave.clockRate / master.clockRate));
  update.digitalGain = result.digitalGain;
  update.extraGain = result.extraGain;

  const float k = master.sensitivity > 0 ? slave.sensitivity / master.sensitivity : 1.0f;
  SplitGain(result, update, k, longest, period, slave.clockRate);

  // The gain budget, widened by the integration the slave could still take; without any
  // integration the headroom is unbounded and the sensitivity ratio alone widens it.
  const float headroom =
      update.exposure == 0 ? k : static_cast<float>(byTime) / static_cast<float>(update.exposure);
  const uint32_t budget =
      base::SaturateCast<uint32_t>(std::min(headroom, k) * static_cast<float>(gainBudget));
  if (budget < (uint64_t{update.extraGain} * update.analogGain >> 8)) {
    if (update.analogGain > budget) {
      update.analogGain = Gain(budget);
      update.extraGain = kUnity;
    } else {
      update.extraGain = base::SaturateCast<uint32_t>(
          base::DivideOrZero(uint64_t{budget} * kUnity, uint64_t{update.analogGain}));
    }
  }

  if (sifr) {
    const uint64_t sifrLines = slave.sifrOffset > slave.blankingLines
                                   ? uint64_t{slave.sifrOffset} - slave.blankingLines
                                   : 0;
    FollowSifr(update, 0.25f, std::min(sifrLines * slave.lineLength, byTime), period);
    update.sifrValue = result.sifrValue;
  } else {
    update.sifrExposure = 0;
    update.sifrAnalogGain = 0;
    update.sifrDigitalGain = 0;
    update.sifrValue = 0;
  }
  update.eit = Eit(update.exposure, update.analogGain, update.digitalGain, update.extraGain);
  update.eit = update.eit * evMinusRatio_ >> 8;
}

void SlaveExposureRules::SplitGain(const MasterExposure& result, SlaveExposure& update, float k,
                                   uint64_t longest, uint64_t period, uint32_t clockRate) const {
  const uint32_t g = base::SaturateCast<uint32_t>(k * static_cast<float>(result.analogGain));
  const uint64_t integration = update.exposure;
  if (g < kUnity) {
    // Less gain than unity: the slave shortens its integration instead.
    uint64_t shorter = integration * g >> 8;
    update.analogGain = kUnity;
    if (period != 0 && shorter >= period) {
      const uint64_t whole = WholePeriods(shorter, period);
      update.analogGain = Gain((integration * g & ~uint64_t{0xFF}) / whole);
      shorter = whole;
    }
    update.exposure = base::SaturateCast<uint32_t>(shorter);
    return;
  }
  const uint64_t tradeLimit = uint64_t{clockRate} * kLongestGainTradeUs / kMicrosPerSecond;
  uint64_t applied = g;
  if (k > 1.0f && integration < tradeLimit) {
    // A more sensitive slave takes time rather than gain, up to 8.2 ms.
    uint64_t longer = std::min(
        {base::SaturateCast<uint64_t>(k * static_cast<float>(integration)), tradeLimit, longest});
    if (period != 0 && longer >= period) longer = WholePeriods(longer, period);
    applied = longer == 0 ? 0
                          : base::SaturateCast<uint64_t>(k * static_cast<float>(result.analogGain) *
                                                         static_cast<float>(integration) /
                                                         static_cast<float>(longer));
    update.exposure = base::SaturateCast<uint32_t>(longer);
  }
  update.analogGain = Gain(std::min<uint64_t>(applied, gainLimit_));
  update.extraGain = base::SaturateCast<uint32_t>(
      base::DivideOrZero(uint64_t{update.extraGain} * applied, uint64_t{update.analogGain}));
}

float SlaveExposureRules::FollowSifr(SlaveExposure& update, float ratio, uint64_t maxSifr,
                                     uint64_t period) const {
  const uint64_t main = uint64_t{update.analogGain} * update.exposure >> 8;
  const uint64_t shortEit = base::SaturateCast<uint64_t>(static_cast<float>(main) * ratio);
  uint64_t exposure = 0;
  uint64_t gain = kUnity;
  if (shortEit < period) {
    const uint64_t half = period / 2;
    if (main >= period) {
      exposure = period;
    } else if (main >= half) {
      const float a = static_cast<float>(main - half) / static_cast<float>(period - half);
      exposure = base::SaturateCast<uint64_t>(a * static_cast<float>(main) +
                                              (1.0f - a) * static_cast<float>(shortEit));
    } else {
      exposure = shortEit;
    }
  } else {
    const float r = std::sqrt(ratio);
    const float q = r > 0 ? ratio / r : 0.0f;
    const float analog = static_cast<float>(update.analogGain);
    const float f = q * analog < 256.0f ? r * q * analog / 256.0f : r;
    const uint64_t t = base::SaturateCast<uint64_t>(f * static_cast<float>(update.exposure));
    // Whole flicker periods; without a mains frequency the time itself.
    exposure = period == 0 ? t : base::DivideRoundingUp(t, period) * period;
    if (period != 0 && exposure > shortEit) exposure -= period;
    gain = base::DivideOrZero(shortEit * kUnity, exposure);
  }
  if (exposure > maxSifr) {
    const uint64_t capped = maxSifr >= period ? WholePeriods(maxSifr, period) : maxSifr;
    gain = base::DivideOrZero(gain * exposure, capped);
    exposure = capped;
  }
  update.sifrExposure = base::SaturateCast<uint32_t>(exposure);
  update.sifrAnalogGain = Gain(gain);
  update.sifrDigitalGain = update.digitalGain;
  return static_cast<float>(update.sifrAnalogGain);
}

void SlaveExposureRules::FollowBracketFrame(uint32_t recordExposure, uint32_t recordSifrExposure,
                                            uint32_t recordFrameLines, bool recordSplitPD,
                                            SlaveExposure& update, const SlaveSensorTiming& master,
                                            const SlaveSensorTiming& slave) const {
  if (master.clockRate == 0 || slave.clockRate == 0) return;
  const float c = static_cast<float>(slave.clockRate) / static_cast<float>(master.clockRate);
  update.exposure = base::SaturateCast<uint32_t>(c * static_cast<float>(recordExposure));
  if (recordSifrExposure != 0) {
    update.sifrExposure = base::SaturateCast<uint32_t>(c * static_cast<float>(recordSifrExposure));
  }
  update.sifrRDOffset = slave.sifrOffset;
  update.eit = (((uint64_t{update.analogGain} * update.exposure >> 8) * update.digitalGain >> 8) *
                evMinusRatio_) >>
               8;
  const float lineTime = recordSplitPD ? master.splitPDLineTime : master.lineTime;
  update.frameLines =
      SlaveFrameLines(static_cast<float>(recordFrameLines) * lineTime, master, slave);
}

}  // namespace q6isp::ae
