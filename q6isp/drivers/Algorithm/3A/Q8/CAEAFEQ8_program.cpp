// The exposure program: the thresholds of its regions, the split of a target EIT into integration
// time and gains by region, and the formula split that adds the sifr exposure and frame length.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

/// Regions of the exposure program, as `exposureMode` reports them.
enum Region : uint32_t {
  kBelowFlicker = 0,
  kFlickerPeriods = 1,
  kOneFrame = 2,
  kLongerFrame = 3,
  kLongestIntegration = 4,
  kDigitalGain = 5,
  // The split only reads this value and never sets it: once exposureMode holds it, each later
  // target takes the manual branch until other code changes the mode.
  kManualIntegration = 6,
  kKnee = 8,
};

// Upper bound of the period count n, so a very short flicker period cannot give a count of more
// than 20 bits.
constexpr uint64_t kMaxFlickerPeriods = (1u << 20) - 1;

}  // namespace

// Rounds a time to whole flicker periods. It takes the nearest count if that overshoots by less
// than about 1% (517/512), then steps back one period if the overshoot is still above 0.2%. With a
// period of 1000, 9990 ticks become 10000, but 9950 become 9000. The result can therefore be
// slightly longer than the input. Times below one period, or a period of 0, come back unchanged.
uint64_t CAEAFE::FlickerPeriods(uint64_t ticks) const {
  const uint64_t p = flickerPeriod;
  if (p == 0 || ticks < p) return ticks;
  const uint64_t q12 = ticks * 4096 / p;
  const uint64_t q = (ticks + p / 2) / p;
  // A count rounded down always passes the test, and its quotient equals the floor of q12, so the
  // choice matters only when rounding went up.
  const uint64_t chosen = q12 != 0 && ((q << 24) / q12) >> 3 < 517 ? q * 4096 : q12;
  uint64_t n = std::clamp<uint64_t>(chosen >> 12, 1, kMaxFlickerPeriods);
  if (n > 1 && static_cast<float>(n * p) / static_cast<float>(ticks) > 1.002f) --n;
  return n * p;
}

// Computes the EIT at which each region of the split ends. Gains carry 8 fractional bits (256 is a
// gain of 1), hence the shift after each product. The split compares targets against these
// thresholds, so they must be recomputed whenever the flicker period, a gain limit or an
// integration limit changes.
void CAEAFE::InitExposureModeRanges(q6isp::EITModeRanges* ranges) {
  const uint64_t p = flickerPeriod;
  const uint64_t g = kneeGain;
  const uint64_t k = kneeExposureTicks;
  const uint64_t c = maxGainCapInIntegration;
  const uint64_t a = minAG;
  ranges->kneeEIT = k * g >> 8;
  // A cap of 0 sets this threshold and the next to 0. No unsigned target is below 0, so the split
  // then never enters the two branches they guard.
  ranges->gainCapInIntegrationEIT = c != 0 ? maxIntegrationTime * std::max(c, a) >> 8 : 0;
  ranges->minGainLongestEIT = c != 0 ? maxIntegrationTime * a >> 8 : 0;
  // The longest integration inside one frame, in whole periods. A frame shorter than one period
  // cannot hold any, so its full length is used instead.
  const uint64_t m = maxEITOfOneFrame >= p ? FlickerPeriods(maxEITOfOneFrame) : maxEITOfOneFrame;
  ranges->maxShutterEIT = p * a >> 8;
  // When the knee lies below one period, the knee gain is already in use at this point, so the
  // threshold grows by the same gain that the below-flicker branch divides out.
  if (k < p) ranges->maxShutterEIT = ranges->maxShutterEIT * g >> 8;
  ranges->maxFlickerEIT = (m * std::max(c, a) >> 8) * g >> 8;
  ranges->maxAGCEIT = m * maxAGC >> 8;
  // Microseconds to ticks, multiplied in 64 bits before the division: 100 microseconds at a clock
  // of 400000000 are 40000 ticks.
  minEITwGainCapTicks = uint64_t{clockRate} * minEITwGainCapInMicroSec / 1000000;
  // Must be set before maxFrameEIT below, which is built from it. The split also uses it as the
  // integration time of its last two regions.
  maxIntegrationFlickerTicks =
      maxIntegrationTime >= p ? FlickerPeriods(maxIntegrationTime) : maxIntegrationTime;
  // Taken from the unrounded longest time, so it can be above what the flicker-rounded time
  // reaches at maxHighAGC.
  maxEIT = maxIntegrationTime * maxHighAGC >> 8;
  ranges->maxFrameEIT = maxIntegrationFlickerTicks * maxAGC >> 8;
  ranges->maxEIT = maxEIT;
}

// Picks the first region whose threshold is above the target, so the order of the tests is part of
// the result. Each branch fixes the integration time first and then divides the target by it, so
// that the gain makes up for rounding down to whole lines or periods. Digital gain stays at 256
// until integration and analogue gain are both at their limits. It reads the EITModeRanges member,
// which must already match the active configuration.
void CAEAFE::SetParamsToMeetTargetEITPrimary(uint64_t target, EITUpdateParams* record) {
  atMaxFrameSize = 0;
  atMaxGain = 0;
  frameLengthUsed = 0;
  // The target with 8 fractional bits: dividing it by ticks gives a gain, dividing it by a gain
  // gives ticks.
  const uint64_t t8 = target * 256;
  const uint64_t w = virtFrmWidth;
  const auto lines = [w](uint64_t ticks) { return ae_engine::WholeLines(ticks, w); };
  const auto div = [](uint64_t a, uint64_t b) { return base::DivideOrZero(a, b); };
  uint64_t integration = 0;
  uint64_t analogue = 0;
  uint64_t digital = 256;
  const q6isp::EITModeRanges& r = EITModeRanges;
  const uint64_t k = kneeExposureTicks;
  const uint64_t g = kneeExposureTime != 0 ? kneeGain : 256;
  const uint64_t a = minAG;
  const uint64_t p = flickerPeriod;
  if (exposureMode == kManualIntegration) {
    // The manual time is raised to at least the normal frame, then cut to the longest frame. The
    // cut comes last, so it wins if the two bounds cross.
    integration = std::min(
        std::max(std::min<uint64_t>(manualIntegrationTime, maxFrameTicks), w * virtFrmHeight),
        uint64_t{maxVirtFrmHeight} * w);
    // Only the gain follows the target here. Beyond maxHighAGC the rest of the target is not made
    // up, as digital gain stays at 256.
    analogue = std::min<uint64_t>(std::max<uint64_t>(div(t8, integration), 256), maxHighAGC);
    frameLengthUsed = 1;
    atMaxFrameSize = integration == maxFrameTicks;
  } else if (k < p && target < r.kneeEIT) {
    exposureMode = kKnee;
    // Up to k the time follows the target at a gain near 1; above it the time stays at k and the
    // gain rises. With k = 1000 and a target of 1500, 1000 ticks need a gain of 384.
    const uint64_t e = std::max(target, minimumEIT);
    integration = lines(std::min(k, e));
    analogue = div(e * 256, integration);
  } else if (target < r.maxShutterEIT && target < r.maxFlickerEIT) {
    exposureMode = kBelowFlicker;
    const uint64_t gain = k > p ? 256 : g;
    // The knee gain is divided out here and multiplied back in the analogue gain below, so e is
    // the exposure that time and remaining gain must share.
    const uint64_t e = std::max(div(t8, gain), minimumEIT);
    if (e < minEITwGainCapTicks) {
      integration = lines(e);
    } else if (e < (minEITwGainCapTicks * a >> 8)) {
      // The time is held at this floor while the gain climbs to minAG; only after that does the
      // time grow again.
      integration = lines(minEITwGainCapTicks);
    } else {
      // Whole lines at minAG, rounded down, with at least one. With w = 1000, minAG = 512 and e =
      // 5500, 5500 / 2000 gives 2 lines, and at a knee gain of 1 the analogue gain is 5500 * 256 /
      // 2000 = 704.
      integration = std::max<uint64_t>(div(e, w * a >> 8), 1) * w;
    }
    analogue = div(e * gain, integration);
  } else if (target < r.minGainLongestEIT || target < r.gainCapInIntegrationEIT ||
             target < r.kneeEIT || target < r.maxFlickerEIT) {
    exposureMode = kFlickerPeriods;
    // The EIT of one flicker period at minAG; dividing a target by it counts the periods that keep
    // the gain at minAG or above.
    const uint64_t period = p * a >> 8;
    if (target < r.minGainLongestEIT) {
      // With p = 1000 and minAG = 256, a target of 3500 gives 3 periods and a gain of 896000 /
      // 3000 = 298.
      integration = std::max<uint64_t>(1, div(target, period)) * p;
      analogue = div(t8, integration);
    } else if (target < r.gainCapInIntegrationEIT) {
      // The time no longer depends on the target: it stays at the period count reached at
      // minGainLongestEIT, and only the gain grows.
      integration = std::max<uint64_t>(1, div(r.minGainLongestEIT, period)) * p;
      analogue = div(t8, integration);
    } else if (target < r.kneeEIT) {
      integration = std::min(kneeExposureFlickerTicks, std::max<uint64_t>(1, div(target, p)) * p);
      analogue = div(t8, integration);
    } else {
      // Past the knee its gain is taken out before counting periods and put back in the line for
      // analogue.
      const uint64_t e = div(t8, g);
      integration = std::max<uint64_t>(1, div(e, period)) * p;
      analogue = div(e * g, integration);
    }
  } else if (target < r.maxAGCEIT) {
    exposureMode = kOneFrame;
    integration = maxEITOfOneFrame >= p ? FlickerPeriods(maxEITOfOneFrame) : maxEITOfOneFrame;
    analogue = div(t8, integration);
    frameLengthUsed = 1;
  } else if (target < r.maxFrameEIT) {
    exposureMode = kLongerFrame;
    // The time needed at maxAGC, then cut to whole periods. The gain makes up for the cut and so
    // can exceed maxAGC: 2.9 periods become 2 at 1.45 times maxAGC.
    const uint64_t e = div(t8, maxAGC);
    integration = std::max<uint64_t>(1, div(e, p)) * p;
    analogue = div(e * maxAGC, integration);
  } else if (target <= r.maxEIT) {
    exposureMode = kLongestIntegration;
    integration = maxIntegrationFlickerTicks;
    // The flicker-rounded time can be shorter than the one maxEIT was built from, so the quotient
    // can pass maxHighAGC and needs the cap.
    analogue = std::min<uint64_t>(div(t8, integration) & 0xFFFF, maxHighAGC);
    atMaxFrameSize = 1;
  } else {
    exposureMode = kDigitalGain;
    analogue = maxHighAGC;
    integration = maxIntegrationFlickerTicks;
    // The part of the target beyond maxEIT: 1.5 times maxEIT gives 384.
    digital = div(t8, maxEIT);
    atMaxFrameSize = 1;
  }
  atMaxGain = maxHighAGC <= analogue;
  record->exposure = static_cast<uint32_t>(integration);
  record->analogGain = static_cast<uint16_t>(analogue);
  record->digitalGain = static_cast<uint16_t>(digital);
}

// The order matters. The primary split gives the exposure and gains that the sifr values are
// scaled from, the sifr decision changes the frame length, and the frame length may still shorten
// the exposure. Only then is the record compared with the current update and copied to
// appliedExposure.
void CAEAFE::SetParamsToMeetTargetEIT(uint64_t target, EITUpdateParams* record,
                                      uint32_t frameLines) {
  SetParamsToMeetTargetEITPrimary(target, record);
  // A cleared record would realise no EIT at all: the split leaves no further gain.
  record->extraGain = 256;
  LowlightSifrTurnoff(record, target, -1);
  if (record->sifrOn == 0 && record->sifrSkip == 0) {
    record->sifrExposure = 0;
    record->sifrAnalogGain = 0;
    record->sifrDigitalGain = 0;
  } else {
    SetSifrParam(record, 0.25f);
  }
  ComputeFrameSize(record, frameLines, false);
  const bool same =
      ExposureClose(record->exposure, currentUpdate.exposure) &&
      record->sifrOn == currentUpdate.sifrOn &&
      (record->sifrOn == 0 || ExposureClose(record->sifrExposure, currentUpdate.sifrExposure));
  // Gain-only status needs exposures that barely moved, the same sifr state and no
  // reconfiguration; otherwise the integration change is reported.
  record->status = same && reconfigure == 0 ? ae_status::kGainOnly : ae_status::kIntegration;
  appliedExposure[0] = record->exposure;
  appliedExposure[1] = record->analogGain;
  appliedExposure[2] = record->digitalGain;
}

// Both limits must hold: under four lines apart and within 0.1% either way. With 1000-tick lines,
// 1000000 and 1000900 are close; 1000000 and 1002000 fail the ratio, 10000000 and 10005000 fail
// the line limit.
bool CAEAFE::ExposureClose(uint32_t a, uint32_t b) const {
  const uint32_t difference = a > b ? a - b : b - a;
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  return difference < 4 * virtFrmWidth && fa <= fb * 1.001f && fb <= fa * 1.001f;
}

// Decides sifrOn, its weight and the transition flags. A decision of 0 or more is taken as given
// and leaves sifrWeight untouched; a negative one compares the target with sifrTurnoffEIT.
void CAEAFE::LowlightSifrTurnoff(EITUpdateParams* record, uint64_t target, int32_t decision) {
  record->sifrOn = 0;
  if (decision < 0) record->sifrWeight = 0.0f;
  record->sifrSkip = 0;
  record->splitPDPending = 0;
  if (sifrMode == 0) return;
  if (decision >= 0) {
    record->sifrOn = static_cast<uint32_t>(decision);
    return;
  }
  // An update still pending is the newest state, so the transition is judged against it rather
  // than the current one.
  const EITUpdateParams& reference = pendingUpdateValid != 0 ? pendingUpdate : currentUpdate;
  if (splitPDMode != 2) {
    const uint64_t e = sifrTurnoffEIT;
    // The upper end of the blend, about 0.9 of the turn-off EIT. The weight is 1 up to q * 256 /
    // 362 and falls to 0 at q. For e = 285000, q is 256000, and a target of 200000 gives (327.68 -
    // 256) / 106, about 0.68.
    const uint64_t q = e * 256 / 285;
    if (target >= q) {
      record->sifrWeight = 0.0f;
    } else if (target <= q * 256 / 362) {
      record->sifrWeight = 1.0f;
    } else {
      record->sifrWeight =
          (static_cast<float>(q) * 256.0f / static_cast<float>(target) - 256.0f) / 106.0f;
    }
    // Hysteresis: with a zero frame count the target must be at or below q to turn on; with a
    // nonzero count it stays on up to e.
    const bool bright = frameAE.sifrFrameCount == 0 ? target <= q : target < e;
    if (bright) {
      // sifrOn and splitPDOn are not switched in one step: the pending flag makes
      // splitPDToggleControl switch split PD off first, and sifrOn can follow once the reference
      // shows it off.
      if (ActiveSupportsSplitPD() && reference.splitPDOn != 0) {
        record->splitPDPending = 1;
      } else {
        record->sifrOn = 1;
      }
    }
  }
  int32_t s = static_cast<int32_t>(reference.sifrOn);
  if (pendingUpdateValid == 0 && masterSwitchFirstFrame != 0 && prevSifrSkip >= 0 &&
      s != prevSifrSkip) {
    CLogger::Log("%s: first frame switch to master mismatch, sifrSkip prev %d, in meta %d\n",
                 NameGet(), prevSifrSkip, s);
    s = prevSifrSkip;
  }
  // Marks the transition: the reference had sifr on and this record turns it off. The frame-size
  // code still reserves the sifr offset for such a record.
  record->sifrSkip = s >= 1 && record->sifrOn == 0;
}

// Derives the sifr exposure and gain from the main exposure times ratio, avoiding partial flicker
// periods where it can. Digital gain is copied, so it stays out of the products.
void CAEAFE::SetSifrParam(EITUpdateParams* record, float ratio) {
  const uint64_t m = uint64_t{record->analogGain} * record->exposure >> 8;
  const uint64_t s = base::SaturateCast<uint64_t>(static_cast<float>(m) * ratio);
  const uint64_t p = flickerPeriod;
  record->sifrDigitalGain = record->digitalGain;
  if (s >= p) {
    LogFlickerBelow40();
    const uint64_t t = base::SaturateCast<uint64_t>(static_cast<float>(record->exposure) * ratio);
    const uint64_t periodScale = (uint64_t{clockRate} << 15) + flickerFreq / 2;
    // flickerFreq has 15 fractional bits, so a period is (clockRate << 15) / flickerFreq ticks; n
    // counts whole periods in the scaled time alone, without the analogue gain.
    const uint64_t n = base::DivideOrZero(uint64_t{flickerFreq} * t, periodScale);
    const auto periods = [&](uint64_t count) {
      return base::DivideOrZero((count << 15) * clockRate + flickerFreq / 2, uint64_t{flickerFreq});
    };
    LogFlickerBelow40();
    // One more period is tried, as analogue gain can be traded for time. With an exposure of
    // 10000000, gain 512, ratio 0.25 and a period of 4000000, s is 5000000 and n is 0, so one
    // period fits and the gain becomes 320.
    uint64_t exposure = periods(n + 1);
    if (exposure > s) exposure = periods(n);
    record->sifrExposure = static_cast<uint32_t>(exposure);
    record->sifrAnalogGain = static_cast<uint16_t>(base::DivideOrZero(s * 256, exposure));
  } else if (m >= p && flickerDataStatus == 1) {
    record->sifrExposure = static_cast<uint32_t>(p);
    record->sifrAnalogGain = 256;
  } else if (m >= p / 2 && flickerDataStatus == 1) {
    // Blends from s at half a period to m at a full one, so the result meets the one-period branch
    // above without a jump.
    const float a = static_cast<float>(m - p / 2) / static_cast<float>(p - p / 2);
    record->sifrExposure = base::SaturateCast<uint32_t>(a * static_cast<float>(m) +
                                                        (1.0f - a) * static_cast<float>(s));
    record->sifrAnalogGain = 256;
  } else {
    record->sifrExposure =
        base::SaturateCast<uint32_t>(static_cast<float>(record->exposure) * ratio);
    record->sifrAnalogGain = record->analogGain;
  }
}

// Finds the frame length that holds the exposure, the blanking and any sifr offset. The non-master
// path may cap that length, so it ends by refitting the exposure.
void CAEAFE::ComputeFrameSize(EITUpdateParams* record, uint32_t frameLines, bool master) {
  const uint64_t w = virtFrmWidth;
  const uint64_t f0 = frameLines == 0 ? virtFrmHeight : frameLines;
  const uint64_t m =
      std::max<uint64_t>(minFrameLengthMargin + uint64_t{frameAE.minFrameLength},
                         blankingLines + base::DivideOrZero(record->exposure + w / 2, w));
  const bool sifr = record->sifrOn != 0 || record->sifrSkip != 0;
  const uint64_t o = sifr ? fixedSifrRDOffset : 0;
  const uint64_t f = std::max(o + m, f0);
  if (master) {
    record->vFrameSize = static_cast<uint32_t>(std::min<uint64_t>(f, 1u << 24));
    if (sifr) {
      const uint64_t l = SaturatingLines(fixedSifrRDOffset, blankingLines) * w;
      if (record->sifrExposure > l) {
        // The gain grows as the time shrinks, keeping their product; l / 2 rounds to nearest.
        record->sifrAnalogGain = static_cast<uint16_t>(
            base::DivideOrZero(l / 2 + uint64_t{record->sifrAnalogGain} * record->sifrExposure, l));
        record->sifrExposure = static_cast<uint32_t>(l);
      }
    }
  } else {
    record->vFrameSize = static_cast<uint32_t>(std::min<uint64_t>(f, maxVirtFrmHeight));
    if (tables[4].source == 3) {
      // Table source 3 knows two lengths without sifr: the normal frame or the longest one. With
      // sifr the normal frame is the limit.
      if (!sifr && record->vFrameSize > virtFrmHeight) record->vFrameSize = maxVirtFrmHeight;
      if (sifr) record->vFrameSize = std::min(record->vFrameSize, virtFrmHeight);
    }
    AdjustExposureToBlank(record);
  }
  record->sifrRDOffset = sifr ? static_cast<uint32_t>(o) : 0;
}

void CAEAFE::AdjustExposureToBlank(EITUpdateParams* record) {
  const bool sifr = record->sifrOn != 0 || record->sifrSkip != 0;
  const uint64_t w = virtFrmWidth;
  // Must match the frame-length caps in ComputeFrameSize, or the exposure could outlast its frame.
  const uint64_t h = tables[4].source == 3 && sifr ? virtFrmHeight : maxVirtFrmHeight;
  uint64_t l = 0;
  if (!sifr) {
    l = SaturatingLines(h, blankingLines) * w;
  } else {
    l = SaturatingLines(h, uint64_t{fixedSifrRDOffset} + blankingLines) * w;
    const uint64_t p = flickerPeriod;
    // Cuts the limit to whole periods only if the remainder exceeds 1% of a period: with p = 1000,
    // 5008 stays and 5400 becomes 5000.
    if (p != 0 && (l % p) * 100 > p) l = l / p * p;
  }
  if (record->exposure > l && l != 0) {
    // Shortening 6000 ticks at gain 256 to 5000 gives gain 307. If the cap applies, the EIT drops.
    const uint64_t gain = (l / 2 + uint64_t{record->analogGain} * record->exposure) / l;
    const uint64_t cap = bracketingMaxGain != 0 ? bracketingMaxGain : maxHighAGC;
    record->analogGain = static_cast<uint16_t>(std::min(gain, cap));
    record->exposure = static_cast<uint32_t>(l);
  }
  if (sifr) {
    const uint64_t ls = SaturatingLines(fixedSifrRDOffset, blankingLines) * w;
    if (record->sifrExposure > ls && ls != 0) {
      record->sifrAnalogGain = static_cast<uint16_t>(
          (ls / 2 + uint64_t{record->sifrAnalogGain} * record->sifrExposure) / ls);
      record->sifrExposure = static_cast<uint32_t>(ls);
    }
  }
}

// Switches split PD and, with it, the line length and frame heights in the members. Frame lengths
// are in lines, so each switch converts vFrameSize to the new line length before virtFrmWidth is
// overwritten.
void CAEAFE::splitPDToggleControl(EITUpdateParams* record, const EITUpdateParams* reference) {
  if (!ActiveSupportsSplitPD()) {
    record->splitPDOn = 0;
    return;
  }
  const sEITParams& configuration = eitParams[activeConfiguration];
  const uint64_t w0 = configuration.virtFrmWidth;
  const uint64_t ws = configuration.splitPDLineLength;
  const bool flash = preflashActive != 0 || mainFlashActive != 0;
  if (reference->splitPDOn != 0) {
    if (record->splitPDPending == 0 && splitPDMode != 1) {
      record->splitPDOn = 1;
      return;
    }
    if (flash) {
      record->splitPDOn = reference->splitPDOn;
      return;
    }
    // Same duration in other lines: 2000 lines of 1200 ticks become 2400 lines of 1000, then
    // clamped to the mode's heights.
    const uint64_t f = std::min<uint64_t>(
        std::max<uint64_t>(
            base::DivideOrZero(uint64_t{virtFrmWidth} * record->vFrameSize + w0 / 2, w0),
            modeFrameHeight),
        modeMaxFrameHeight);
    const uint64_t lines = SaturatingLines(f, blankingLines) * w0;
    const uint64_t longer = (ws > w0 ? ws - w0 : 0) * frameAE.minFrameLength;
    const uint64_t x = lines > longer ? lines - longer : 0;
    record->vFrameSize = static_cast<uint32_t>(f);
    if (record->exposure > x && x != 0) {
      record->analogGain =
          static_cast<uint16_t>(uint64_t{record->analogGain} * record->exposure / x);
      record->exposure = static_cast<uint32_t>(x);
    }
    virtFrmHeight = modeFrameHeight;
    maxVirtFrmHeight = modeMaxFrameHeight;
    virtFrmWidth = static_cast<uint32_t>(w0);
    record->splitPDOn = 0;
    record->status |= ae_status::kIntegration;
    return;
  }
  if (record->sifrOn == 0 && record->sifrSkip == 0 && splitPDMode != 1 && !flash) {
    record->splitPDOn = 1;
    const uint64_t f = std::min<uint64_t>(
        std::max({blankingLines + base::DivideOrZero(record->exposure + ws / 2, ws),
                  base::DivideOrZero(ws / 2 + uint64_t{virtFrmWidth} * record->vFrameSize, ws),
                  uint64_t{splitPDFrameHeight}}),
        splitPDMaxFrameHeight);
    maxVirtFrmHeight = splitPDMaxFrameHeight;
    virtFrmWidth = static_cast<uint32_t>(ws);
    virtFrmHeight = splitPDFrameHeight;
    record->status |= ae_status::kIntegration;
    record->vFrameSize = static_cast<uint32_t>(f);
    record->exposure = static_cast<uint32_t>(
        std::min<uint64_t>(record->exposure, SaturatingLines(f, blankingLines) * ws));
  } else {
    record->splitPDOn = 0;
  }
}

// Finds the highest EIT whose table integration still fits the frame after the sifr offset, to
// about 3.5%. An unknown type gives 0, an empty table minimumEIT.
uint64_t CAEAFE::DetermineSifrTurnoffEIT(uint32_t type, float /*ratio*/) {
  if (type >= kCAETableTypes) return 0;
  const TableSlot& table = tables[type];
  const uint64_t w = virtFrmWidth;
  const uint64_t limit =
      std::min<uint64_t>(maxIntegrationTime, (uint64_t{maxVirtFrmHeight} + 1) * w);
  // The frequency, with 15 fractional bits, whose period is four lines.
  const auto frequency =
      static_cast<uint32_t>(base::DivideOrZero((uint64_t{clockRate} << 15) + 2 * w, 4 * w));
  const auto lines = [&](uint64_t eit) {
    uint32_t integration = 0;
    uint32_t gain = 0;
    LookUpExposureParamsFromTable(eit, table.entries, table.count, &integration, &gain, limit, 0,
                                  frequency);
    return base::DivideOrZero(integration + w / 2, w);
  };
  if (table.count == 0) return minimumEIT;
  const sExposureGainLUTEntry& last = table.entries[table.count - 1];
  uint64_t hi = last.eitTicks * last.gain >> 8;
  uint64_t lo = minimumEIT;
  const uint64_t lh =
      SaturatingLines(table.source == 3 ? virtFrmHeight : maxVirtFrmHeight, fixedSifrRDOffset);
  if (lines(hi) <= lh) return hi;
  if (lines(lo) >= lh || hi <= lo * 265 / 256) return lo;
  // Keeps lo fitting and hi not fitting, which relies on the integration not falling as EIT rises.
  // The geometric mean halves the ratio's logarithm each time: a 256-fold range takes about 8
  // steps.
  while (hi > (lo * 265 >> 8)) {
    const uint64_t mid =
        base::SaturateCast<uint64_t>(std::sqrt(static_cast<float>(lo) * static_cast<float>(hi)));
    // A bisection that cannot narrow any more ends with the lower bound.
    if (mid <= lo || mid >= hi) break;
    if (lines(mid) > lh) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

// Multiplies the exposure by four factors with 8 fractional bits, shifting after each to keep the
// product small. A zero in one of them makes the whole EIT 0. 10000 ticks at analogue gain 512,
// other gains 256 and factor 128 give 10000.
uint64_t CAEAFE::ComputeEIT(const EITUpdateParams* record, uint32_t factor) {
  return (((((uint64_t{record->exposure} * record->analogGain) >> 8) * record->digitalGain >> 8) *
           record->extraGain) >>
          8) *
             factor >>
         8;
}

bool CAEAFE::ActiveSupportsSplitPD() const {
  // The index test comes first to guard the array; callers index eitParams only after this returns
  // true.
  return activeConfiguration < kEITConfigurations &&
         eitParams[activeConfiguration].splitPDSupported != 0;
}

// Unsigned subtraction that stops at 0: 5 lines less 8 is 0 rather than a huge wrapped count.
uint64_t CAEAFE::SaturatingLines(uint64_t lines, uint64_t taken) {
  return lines > taken ? lines - taken : 0;
}
