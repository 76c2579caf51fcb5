// The per-frame update: measure, decide whether the exposure must change, step the target EIT
// towards the brightness target at a limited speed, apply bias, EV-minus, panorama limits,
// binning and context switching, split it into an update record and decide whether the record
// goes out in this frame, given the sensor's latency.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

// AfterSwitch enters this phase and SettleSwitch leaves it for the end phase its caller passes.
// While it lasts, the convergence speed is not normalised.
constexpr uint32_t kCsSettling = 2;
// From this many waiting frames in a row the message is logged on each further one, until an
// update goes out or the expected frame is reached.
constexpr uint16_t kNoUpdateLogFrom = 100;

/// Apart by more than 0.1 % either way.
bool DiffersByPermille(uint32_t a, uint32_t b) {
  // The tests are strict, so equal values, two zeros included, do not differ, while zero against
  // any other value does.
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  return fa > fb * 1.001f || fb > fa * 1.001f;
}

/// A per-frame factor near 1 moves at least to the 1 % step the whole ratio allows.
float NearOne(float factor, float ratio) {
  // The root of a small ratio would make the exposure creep. With a ratio of 1.02 and a latency of
  // 2 the root is about 1.00995 and becomes 1.01. With a ratio of 1.005 the whole 1.005 is taken
  // at once, so the step does not pass the target.
  if (factor >= 1.0f && factor <= 1.01f) return std::min(ratio, 1.01f);
  if (factor >= 0.99f && factor <= 1.0f) return std::max(ratio, 0.99f);
  return factor;
}

}  // namespace

// Runs once per frame in a fixed order: take in the metadata, refresh latencies, modes and
// flicker, measure, form the target, then either keep the exposure or step it, and last update the
// state the next frame reads. The motion and metadata pointers are stored, not copied.
void CAEAFE::Process(uint32_t flickerFrequency, const sMetaData* meta, const uint16_t* motion,
                     uint32_t stride, bool hold, bool skipContextSwitch) {
  EITUpdateParams record{};
  // Without metadata the previous frame's values stay in use, its frame counter included.
  if (meta != nullptr) std::memcpy(&frameAE, &meta->exposure, sizeof frameAE);
  AdaptCentreWeighting();
  const bool allowOneFrame = oneFrameAEEnable != 0 && preflashActive == 0;
  // Must come before the step and the issue decision, which both use the latencies.
  SetLatencies();
  motionRecords = motion;
  motionStride = stride;
  flickerChanged = 0;
  frameMetadata = meta;
  aeHold = hold;
  const bool pairFrame = frameAE.firstFlag != 0 && frameAE.cameraFlag != 0 &&
                         (frameAE.cameraChannel == 1 || frameAE.cameraChannel == 2);
  // Such a frame uses a fixed weight of 1.5 in place of the configured multiplier.
  frameFdaeWeight = pairFrame ? 1.5f : fdaeWeightMultiplier;
  bool configurationChanged = false;
  if (frameAE.configuration != activeConfiguration) {
    UpdateEITBoundaries(frameAE.configuration);
    // True only if UpdateEITBoundaries really adopted the configuration. Otherwise the mismatch
    // remains and the change is tried again on the next frame. When true, ComputeStepEITs takes no
    // brightness step in this frame.
    configurationChanged = activeConfiguration == frameAE.configuration;
  }
  UpdateSifrMode();
  UpdateFlickerFrequency(flickerFrequency);
  binningGain = frameAE.binningGain;
  EstimateCurrentBrightness();
  // UpdateTarget may lower curSceneBrightnessEstimate, so the estimate is read only after it.
  const uint32_t target = UpdateTarget();
  const uint32_t current = curSceneBrightnessEstimate;
  // The first frame does not count as stable, so unless the exposure is held it takes the update
  // path.
  const bool stableNow = IsInStableRange(current, target) && firstFrame == 0;
  const uint16_t counter = static_cast<uint16_t>(frameAE.frameCounter);
  // An update that is sent but not yet in effect is the one to step from. Stepping from
  // currentUpdate instead would apply the same correction twice.
  const bool pendingAhead = pendingUpdateValid != 0 && pendingUpdateFrame > counter;
  // A copy, because UpdateExposure overwrites currentUpdate while it still needs the old values.
  const EITUpdateParams reference = pendingAhead ? pendingUpdate : currentUpdate;
  const uint64_t refEIT = reference.EIT;
  bool issued = false;
  // Hold wins over everything else. Without it, a stable picture is still updated while the
  // flicker period has changed, a reconfiguration is due or the EV-minus ratio is moving.
  const bool keep =
      aeHold != 0 || (flickerChanged == 0 && reconfigure == 0 && evMinusMoving == 0 && stableNow);
  // The step EITs are dropped here. The call is made for its side effects: AdjustTargetEIT clears
  // the switch decision and may change the binning or the configuration.
  if (keep) {
    // Nothing to do: keep the exposure.
    ComputeStepEITs(configurationChanged, stableNow, counter, current, target, refEIT,
                    skipContextSwitch);
    currentUpdate.status = ae_status::kNone;
    isStable = 1;
    unstableDark = 0;
    unstableBright = 0;
  } else {
    const StepEITs steps = ComputeStepEITs(configurationChanged, stableNow, counter, current,
                                           target, refEIT, skipContextSwitch);
    issued = UpdateExposure(record, reference, steps, allowOneFrame, counter);
  }
  // Clears firstFrame and reconfigure, so it has to follow the code above that reads them.
  FinishFrame(refEIT, current, target, stableNow, keep, issued);
  ComputeMotion();
}

void CAEAFE::AdaptCentreWeighting() {
  if (statistics == nullptr) return;
  // The weights are rebuilt only when the geometry changes. It is stored after the rebuild, so a
  // change that arrives before there are statistics is still seen as one later.
  if (std::memcmp(statsGeometry, frameAE.statsGeometry, sizeof statsGeometry) == 0) return;
  // The crop is in thousandths of the image size and the shifted scale is a 16.16 fraction. A crop
  // of 500 on 1080 lines gives 540, and a shifted scale of 32768, one half, makes that 270.
  const auto reference = [](uint32_t crop, uint32_t size, uint32_t scale, uint32_t shift) {
    const auto cropped = static_cast<uint16_t>(uint64_t{crop} * size / 1000);
    return static_cast<uint32_t>(uint64_t{cropped} * (scale >> shift) >> 16);
  };
  const uint32_t referenceHeight = reference(frameAE.statsGeometry[1], frameAE.imageHeight,
                                             statistics->preScaleV, statistics->shiftV);
  const uint32_t referenceWidth = reference(frameAE.statsGeometry[0], frameAE.imageWidth,
                                            statistics->preScaleH, statistics->shiftH);
  // Height goes first and width second; the first pair shapes the rows of the weight matrix, the
  // second the columns.
  AdjustTileWeightingMatrix(statistics->tileRegionHeight, statistics->tileRegionWidth,
                            referenceHeight, referenceWidth);
  std::memcpy(statsGeometry, frameAE.statsGeometry, sizeof statsGeometry);
}

void CAEAFE::SetLatencies() {
  // Gain takes effect one frame before exposure in both cases, 1 and 2 frames or 2 and 3. The
  // numbers serve as the roots in ComputeStepEITs, as a factor of the convergence speed and as the
  // frame offset of an issued update.
  const bool shortLatency = frameAE.cameraChannel == 2 && (frameAE.flagByte & 0x0E) == 0 &&
                            frameAE.sifrPresent != 0 && frameAE.sifrFrameCount > 0;
  exposureLatencyFrames = shortLatency ? 2 : 3;
  gainLatencyFrames = shortLatency ? 1 : 2;
}

void CAEAFE::UpdateSifrMode() {
  if (frameAE.sifrPresent == 0) {
    sifrMode = 0;
    sifrTurnoffDirty = 0;
    return;
  }
  // Mode 0 means absent. Coming back from it differs from both 1 and 2, so the turn-off EIT is
  // computed again.
  const uint32_t mode = frameAE.sifrKind != 0 ? 2 : 1;
  if (mode != sifrMode) sifrTurnoffDirty = 1;
  sifrMode = mode;
  // Tested apart from the mode change, so a flag that was already set also leads to a new
  // computation.
  if (sifrTurnoffDirty == 0) return;
  sifrTurnoffEIT = SifrTurnoffEIT();
  sifrTurnoffDirty = 0;
}

uint64_t CAEAFE::SifrTurnoffEIT() {
  const uint64_t w = virtFrmWidth;
  const uint64_t lines = SaturatingLines(maxVirtFrmHeight, fixedSifrRDOffset);
  switch (tables[4].source) {
    case 0:
      // The longest integration time is turned into lines. If it fits in the longest frame
      // together with the read offset, the turn-off point is those lines at maxHighAGC; otherwise
      // maxAGC applies to at least the one-frame EIT. Gains have 256 as 1.0, hence the shift by 8.
      if (base::DivideOrZero(maxIntegrationTime, w) + fixedSifrRDOffset <= maxVirtFrmHeight) {
        return lines * w * maxHighAGC >> 8;
      }
      return std::max(maxEITOfOneFrame, lines * w) * maxAGC >> 8;
    case 2: {
      // The unified-bracketing preview tables: the turn-off EIT in seconds of clock, by channel.
      static constexpr float kFactors[5] = {1.0666667f, 0.93333334f, 1.0666667f, 1.0666667f,
                                            0.33333334f};
      uint32_t channel = frameAE.cameraChannel;
      // Channel 3 has a table entry but is refused like an index past the end. Both are logged and
      // use the factor of channel 0.
      if (channel >= 5 || channel == 3) {
        CLogger::Log("%s: Unexpected channel number (%d) for UB preview!", NameGet(),
                     static_cast<int>(channel));
        channel = 0;
      }
      return base::SaturateCast<uint64_t>(kFactors[channel] * static_cast<float>(clockRate));
    }
    default:
      return DetermineSifrTurnoffEIT(4, 0.25f);
  }
}

void CAEAFE::UpdateFlickerFrequency(uint32_t frameFrequency) {
  const uint64_t w = virtFrmWidth;
  // The first term keeps the flicker period at four lines or more.
  const uint64_t fastest = base::DivideOrZero((uint64_t{clockRate} << 15) + 2 * w, 4 * w);
  // Frequencies are in 16.16 hertz. The override is in whole hertz, so 50 becomes 3276800, and it
  // wins over the frame's value.
  const uint64_t wanted =
      flickerFreqOverride != 0 ? uint64_t{flickerFreqOverride} * 65536 : frameFrequency;
  const auto f = static_cast<uint32_t>(std::min(fastest, wanted));
  // Leaves flickerChanged at the 0 that Process wrote, so a steady frequency forces no update.
  if (f == flickerFreq) return;
  flickerFreq = f;
  LogFlickerBelow40();
  flickerPeriod = ae_engine::FlickerPeriodTicks(clockRate, flickerFreq);
  InitExposureModeRanges(&EITModeRanges);
  // Takes Process off the keep path even if the brightness is stable, unless the exposure is held.
  flickerChanged = 1;
}

uint32_t CAEAFE::UpdateTarget() {
  // Under hold the bias stays at the base, so a bias change made meanwhile shows only once the
  // hold ends.
  const uint32_t bias = aeHold != 0 ? evBiasBase : evBiasInternal;
  if (aeHold == 0 && evBiasRelative != 256) {
    evBiasRelative = 256;
    evBiasBase = evBiasInternal;
  }
  // The bias is 8.8: 512 with an input target of 50 gives 100. The minimum of 1 matters because
  // IsInStableRange divides by the target.
  targetSceneBrightness =
      std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{bias} * inputTargetBrightness >> 8));
  // Saved before the update is replaced; UpdateExposure puts it into the new record as the
  // previous EIT.
  lastEIT = currentUpdate.EIT;
  currentUpdate.previousEIT = currentUpdate.EIT;
  // In this metering mode a bright surround cannot raise the estimate above twice the brightness
  // of the floating window.
  if (meteringMode == 2) {
    curSceneBrightnessEstimate = std::min(curSceneBrightnessEstimate, 2 * floatingWindowBrightness);
  }
  return targetSceneBrightness;
}

bool CAEAFE::IsInStableRange(uint32_t c, uint32_t g) const {
  // Hysteresis: once stable, the tolerance widens to half the go-out range if that is larger, so
  // small changes around the limit do not restart the adjustment. With a face on channel 2, fixed
  // tolerances of 32 and 20 replace it.
  uint32_t t =
      isStable != 0 ? std::max<uint32_t>(stableRangeGoIn, stableRangeGoOut / 2) : stableRangeGoIn;
  if (frameAE.cameraChannel == 2 && FaceCount() >= 1) t = isStable != 0 ? 32 : 20;
  // All three values are 8.8 ratios to the target. For an estimate of 104, a target of 100 and a
  // tolerance of 5 they are 266, 268 and 243, which is stable.
  const uint64_t scaled = uint64_t{c} * 256 / g;
  const uint64_t upper = (uint64_t{t} + g) * 256 / g;
  // A tolerance at or above the target makes the lower limit 0; the plain unsigned difference
  // would wrap.
  const uint64_t lower = (g > t ? uint64_t{g - t} * 256 : 0) / g;
  return scaled <= upper && scaled >= lower;
}

CAEAFE::StepEITs CAEAFE::ComputeStepEITs(bool configurationChanged, bool stableNow,
                                         uint16_t counter, uint32_t c, uint32_t g, uint64_t refEIT,
                                         bool skip) {
  const uint64_t current = currentUpdate.EIT;
  // The applied EIT is the default for all three. It stands after a configuration change, and when
  // the picture is stable and the last update takes effect in this very frame.
  StepEITs steps{current, current, current};
  if (!configurationChanged && !(stableNow && updateInEffectFrame == counter)) {
    // The wanted factor in 8.8, target over estimate: 100 over 50 gives 512. The floor of 5 keeps
    // a black frame from dividing by zero, and the minimum of 1 keeps the factor invertible.
    uint32_t q = std::max<uint32_t>(1, (g << 8) / std::max<uint32_t>(c, 5));
    // Fast convergence and the first frame take the whole factor at once. Otherwise speed 0 is for
    // darkening and speed 1 for brightening.
    if (fastConvergence == 0 && firstFrame == 0) {
      const uint32_t speed = q < 256 ? gainConvSpeed[0] : gainConvSpeed[1];
      q = CalculateNextTargetGain(q, speed, contextSwitch.phase != kCsSettling);
    }
    // May switch binning or configuration as well as change the EIT, so it must run once per
    // frame.
    const uint64_t t = AdjustTargetEIT(current * q >> 8, skip);
    const float r = static_cast<float>(t) / static_cast<float>(current);
    // The whole change is spread over the latency as equal factors: a ratio of 8 with a latency of
    // 3 gives 2 per frame.
    const float e = NearOne(std::pow(r, 1.0f / static_cast<float>(exposureLatencyFrames)), r);
    const float h = NearOne(std::pow(r, 1.0f / static_cast<float>(gainLatencyFrames)), r);
    const float p = static_cast<float>(t) / static_cast<float>(refEIT);
    // Example: current 1000, pending 1300, target 1100. The picture must get brighter than now,
    // yet the pending update already passes the target, so exposure and gain stay at the
    // reference.
    if ((p < 0.997f && r > 1.003f) || (p > 1.003f && r < 0.997f)) {
      // The pending update already went the other way: wait for it.
      steps = {counter != 0 ? t : refEIT, refEIT, refEIT};
    } else {
      // Limits the step only where the target lies beyond it. From a reference of 1000 with factor
      // 2, a target of 8000 gives 2000, while 1500 is taken as it is.
      const auto partial = [&](float factor) {
        const bool beyond = (factor > 1.003f && p > factor) || (factor < 0.997f && p < factor);
        return beyond ? base::SaturateCast<uint64_t>(factor * static_cast<float>(refEIT)) : t;
      };
      steps = {t, partial(e), partial(h)};
    }
  }
  const uint64_t reach = Reach();
  for (uint64_t* x : {&steps.full, &steps.exposure, &steps.gain}) {
    *x = *x > reach ? reach : std::max(*x, minimumEIT);
    // The panorama limits are in 1/256 EV around the reference: 256 allows twice its EIT, -256
    // half of it. If the two limits cross, the lower one wins.
    if (aeMode == 1) {
      const auto bound = [this](int16_t ev) {
        return base::SaturateCast<uint64_t>(std::exp2(static_cast<float>(ev) / 256.0f) *
                                            static_cast<float>(panoReferenceEIT));
      };
      *x = std::max(bound(panoEVDown), std::min(*x, bound(panoEVUp)));
    }
  }
  return steps;
}

bool CAEAFE::UpdateExposure(EITUpdateParams& record, const EITUpdateParams& reference,
                            const StepEITs& steps, bool allowOneFrame, uint16_t counter) {
  // For these values the EV-minus ratio jumps to its goal in one frame instead of moving in small
  // steps.
  const bool fast = frameAE.runTimeValue >= 1 && frameAE.runTimeValue <= 14;
  // Each candidate moves its own copy from the same start. evMinusRatio changes only when a record
  // with a status goes out, so a held-back record does not advance it.
  uint32_t ratios[3] = {evMinusRatio, evMinusRatio, evMinusRatio};
  const uint64_t full = EVMinuAdjustment(steps.full, ratios[0], fast);
  const uint64_t exposureStep = EVMinuAdjustment(steps.exposure, ratios[1], fast);
  const uint64_t gainStep = EVMinuAdjustment(steps.gain, ratios[2], fast);
  const bool formula = formulaExposureSplit != 0 && tables[4].source == 0;
  // The full step is split first. It stays if neither gain nor exposure differs from the
  // reference, since then there is no change to spread over frames.
  SplitTarget(full, &record);
  uint32_t ratio = ratios[0];
  if (allowOneFrame && firstFrame == 0) {
    // With a gain latency of 1 there is nothing to spread, so the gain step is left out.
    if (gainLatencyFrames >= 2 && GainsDiffer(record, reference)) {
      // Cleared first, so that no field of the earlier split survives into the new one.
      record = {};
      SplitTarget(gainStep, &record);
      ratio = ratios[2];
    }
    // Tests whichever split is in the record now. An exposure change takes longer to act, so its
    // smaller step replaces the gain step.
    if (exposureLatencyFrames > gainLatencyFrames && ExposuresDiffer(record, reference)) {
      record = {};
      SplitTarget(exposureStep, &record);
      ratio = ratios[1];
    }
  }
  if (!formula) DecideStatus(record, reference);
  // Gets the record by pointer and may alter it, so the latency is read from the status only
  // afterwards.
  splitPDToggleControl(&record, &reference);
  const uint32_t latency =
      (record.status & ae_status::kIntegrationBit) != 0 ? exposureLatencyFrames : gainLatencyFrames;
  // With one-frame updates the record must land after the one already scheduled: in frame 10 with
  // latency 3 it lands in 13 and may follow one due in 12, while a gain-only record with latency 2
  // may not. Without them, the earlier update must have taken effect first.
  const bool issue =
      allowOneFrame ? counter + latency > updateInEffectFrame : updateInEffectFrame <= counter;
  if (!issue) {
    // A held-back record is dropped whole. The current EIT moves to the reference, from which a
    // later frame steps again.
    currentUpdate.status = ae_status::kNone;
    currentUpdate.EIT = reference.EIT;
    return false;
  }
  record.previousEIT = lastEIT;
  const uint64_t refEIT = reference.EIT;
  currentUpdate = record;
  // A record without a status changes no exposure, so the EIT stays that of the reference and the
  // expected frame is left alone.
  if (record.status != 0) {
    currentUpdate.EIT = ComputeEIT(&record, evMinusRatio);
    evMinusRatio = ratio;
    // Until the capture line reports it, the update is in effect from the frame the latency
    // gives: the next frames then find it pending and do not step from the old exposure again.
    updateInEffectFrame = static_cast<uint16_t>(counter + latency);
  } else {
    currentUpdate.EIT = refEIT;
  }
  return true;
}

void CAEAFE::SplitTarget(uint64_t eit, EITUpdateParams* record) {
  // The same test as in UpdateExposure, which leaves out DecideStatus for this split. The two
  // conditions must stay alike.
  if (formulaExposureSplit != 0 && tables[4].source == 0) {
    SetParamsToMeetTargetEIT(eit, record, 0);
  } else {
    SetParamsToMeetTargetEIT(eit, 4, record, false, false, 0, 0, 0.0f, -1);
  }
}

bool CAEAFE::GainsDiffer(const EITUpdateParams& record, const EITUpdateParams& reference) const {
  if (DiffersByPermille(record.analogGain, reference.analogGain)) return true;
  if (record.sifrOn != reference.sifrOn) return true;
  // Reached only if both records agree on sifrOn, so the second gain is compared only when it is
  // in use on both sides.
  return record.sifrOn != 0 && DiffersByPermille(record.sifrAnalogGain, reference.sifrAnalogGain);
}

bool CAEAFE::ExposuresDiffer(const EITUpdateParams& record,
                             const EITUpdateParams& reference) const {
  const auto apart = [this](uint32_t a, uint32_t b) {
    // The difference is taken larger minus smaller, as the values are unsigned. Four lines count
    // as apart even below 0.1 %: with 3000 ticks a line, 20000000 and 20012000 differ by just 0.06
    // % but by exactly four lines.
    const uint32_t difference = a > b ? a - b : b - a;
    return difference >= 4 * virtFrmWidth || DiffersByPermille(a, b);
  };
  if (apart(record.exposure, reference.exposure)) return true;
  if (record.sifrOn != reference.sifrOn) return true;
  return record.sifrOn != 0 && apart(record.sifrExposure, reference.sifrExposure);
}

void CAEAFE::DecideStatus(EITUpdateParams& record, const EITUpdateParams& reference) {
  const uint32_t channel = frameAE.cameraChannel;
  // This channel keeps whatever status the split left in the record.
  if (channel == 3) return;
  // On these channels a new frame length alone needs an integration update, even with the same
  // exposure.
  const bool lengthMatters = channel == 0 || channel == 1 || channel == 4;
  const bool same = !ExposuresDiffer(record, reference) &&
                    (!lengthMatters || record.vFrameSize == reference.vFrameSize);
  // A pending reconfiguration forces the integration status, and with it the longer latency.
  record.status = same && reconfigure == 0 ? ae_status::kGainOnly : ae_status::kIntegration;
  appliedExposure[0] = record.exposure;
  appliedExposure[1] = record.analogGain;
  appliedExposure[2] = record.digitalGain;
}

void CAEAFE::FinishFrame(uint64_t refEIT, uint32_t c, uint32_t g, bool stableNow, bool kept,
                         bool issued) {
  masterSwitchFirstFrame = 0;
  // Cleared before the issued branch below, which may set it again for the next frame.
  reconfigure = 0;
  firstFrame = 0;
  // Read by the next frame for the width of the stable range and for the end of a context switch.
  isStable = kept || (stableNow && flickerChanged == 0);
  if (isStable != 0) {
    unstableDark = 0;
    unstableBright = 0;
  } else {
    const uint64_t limit = frameAE.eitLimit;
    // At most one of the two flags is set. At an EIT exactly on the limit, the brightness alone
    // decides which.
    unstableDark = refEIT <= limit && c < g;
    unstableBright = !unstableDark && refEIT >= limit && c > g;
  }
  const uint16_t counter = static_cast<uint16_t>(frameAE.frameCounter);
  if (issued) {
    // Something of the record is still outstanding, so the next frame must not take the keep path
    // even if the picture is stable, unless it is held.
    if (currentUpdate.sifrSkip != 0 || currentUpdate.splitPDPending != 0) reconfigure = 1;
    noUpdateCounter = 0;
  } else if (frameAE.firstFlag != 0 && aeHold == 0) {
    // Counts only frames still waiting for an update that lies ahead; once that frame is reached
    // the count starts again.
    if (updateInEffectFrame > counter) {
      ++noUpdateCounter;
      if (noUpdateCounter >= kNoUpdateLogFrom) {
        CLogger::Log("%s: No AE Update! curCounter %d, counter in meta %d\n", NameGet(),
                     updateInEffectFrame, counter);
      }
    } else {
      noUpdateCounter = 0;
    }
  }
}

// Works on the distance from 1.0 in either direction, moves a share of it and turns the result
// back to the side of q. With q 512, speed 128, a latency of 3 and no normalisation the share is
// 0.75, the step 1.75 and the result 448. The caller passes q of at least 1, so the inverse is
// finite.
uint32_t CAEAFE::CalculateNextTargetGain(uint32_t q, uint32_t speed, bool normalize) {
  float d = 1.0f;
  if (gainConvergenceNormalization != 0) {
    // Longer frames take a larger share, so convergence per unit of time stays similar: a frame
    // twice as long as at 30 fps doubles it.
    d = static_cast<float>(currentUpdate.vFrameSize) / static_cast<float>(linesPer30fpsFrame);
  }
  const float x = static_cast<float>(q) / 256.0f;
  const float m = std::max(x, 1.0f / x);
  float k = 0.5f;
  // Within 20 % of the target the pace is halved for a smooth end. Beyond that it grows with the
  // square of the excess, 1.64 for a factor of 2, up to 4.
  if (m > 1.2f) k = std::min(4.0f, (m - 1.2f) * (m - 1.2f) + 1.0f);
  const float pace = normalize ? d * k * static_cast<float>(speed) : static_cast<float>(speed);
  const float s = std::min(1.0f, static_cast<float>(exposureLatencyFrames) * 0.5f * pace / 256.0f);
  // The step itself is formed in double precision.
  const double ds = s;
  double y = static_cast<double>(m) * ds + (1.0 - ds);
  // Damps big jumps: 3.5 stays 3.5, but 12 becomes 6, as the part above 3 is replaced by its root
  // once it exceeds 1.
  if (y > 3.0) y = 3.0 + std::min(y - 3.0, std::sqrt(y - 3.0));
  const double step = x >= 1.0f ? y : 1.0 / y;
  uint32_t result = base::SaturateCast<uint32_t>(step * 256.0);
  // So close to 256 the rounded step could stall. It is pushed on by 2, but not past q.
  if (result >= 255 && result <= 257) {
    if (step > 1.0) {
      result = std::min(result + 2, q);
    } else if (step < 1.0) {
      result = std::max(result - 2, q);
    }
  }
  return result;
}

// Divides the EIT by an 8.8 ratio that depends on the exposure time. Short times aim for the
// maximum ratio, times at the upper limit for 256, which changes nothing. The ratio is read and
// written, one step per call.
uint64_t CAEAFE::EVMinuAdjustment(uint64_t eit, uint32_t& ratio, bool fast) {
  if (evMinusEnable == 0) {
    evMinusMoving = 0;
    ratio = 256;
    return eit;
  }
  const uint64_t minimum = evMinusMinTime;
  const uint64_t maximum = evMinusMaxTime;
  const uint64_t t =
      std::min<uint64_t>(base::DivideOrZero(eit * 1000000, uint64_t{clockRate}), maximum);
  const int32_t maxRatio = static_cast<int32_t>(evMinusMaxRatio);
  int32_t goal = 256;
  if (minimum >= t) {
    goal = maxRatio;
  } else if (t < maximum) {
    const auto fraction =
        static_cast<int32_t>(base::DivideOrZero((t - minimum) * 256, maximum - minimum));
    // Linear between the two times: with a maximum ratio of 512, halfway gives 384, which leaves
    // two thirds of the EIT.
    goal = maxRatio + ((256 - maxRatio) * fraction >> 8);
  }
  const int32_t now = static_cast<int32_t>(ratio);
  const int32_t distance = std::abs(goal - now);
  // One thirty-second of the range per frame, at least 3: a maximum ratio of 512 moves by 8.
  const int32_t step = fast ? distance : std::max((maxRatio - 256) >> 5, 3);
  // Still set after this step if the goal is not reached, which keeps Process updating while the
  // brightness is stable.
  evMinusMoving = distance > step;
  ratio = static_cast<uint32_t>(now + std::clamp(goal - now, -step, step));
  return base::DivideOrZero(eit * 256, uint64_t{ratio});
}

uint64_t CAEAFE::AdjustTargetEIT(uint64_t t, bool skip) {
  // -1 stands for no switch in this frame; the two functions below write the number of the
  // configuration entered.
  contextSwitch.decision = -1;
  if (contextSwitchMode == 0) return AdjustBinning(t);
  if (aeHold != 0 || skip) return t;
  const sEITParams& c0 = eitParams[0];
  const sEITParams& c1 = eitParams[1];
  // Each quotient is an integer and is cut off before the product. Maximum gains of 4096 and 2048
  // with binning gains of 256 and 64 give 2 times 4, so 8.
  const uint64_t k = uint64_t{base::DivideOrZero(c1.maxHighAGC, c0.maxHighAGC)} *
                     base::DivideOrZero(c0.binningGain, c1.binningGain);
  const uint64_t binningRatio = base::DivideOrZero(c0.binningGain, c1.binningGain);
  const uint64_t tp = contextSwitch.transitionPoint;
  if (activeConfiguration == 1) return LeaveBinnedConfiguration(t, k, tp, binningRatio);
  if (activeConfiguration == 0) return EnterBinnedConfiguration(t, k, tp, binningRatio);
  return t;
}

uint64_t CAEAFE::AdjustBinning(uint64_t t) {
  // At the end of the range the mode's binning comes in. Its extra sensitivity is taken out of the
  // EIT, a quarter for 64 and half for 128, so the brightness does not jump.
  if (maxEIT <= t && binningGain != modeBinningGain) {
    binningGain = modeBinningGain;
    if (modeBinningGain == 64) return t / 4;
    if (modeBinningGain == 128) return t / 2;
    return t;
  }
  // Hysteresis: with 64 the way back opens below a fifth of the maximum. The EIT then grows
  // fourfold to at most four fifths, which does not trigger binning again.
  if (base::DivideOrZero(maxEIT,
                         uint64_t{base::DivideOrZero(256u, uint32_t{modeBinningGain})} + 1) > t &&
      binningGain != 256) {
    binningGain = 256;
    if (modeBinningGain == 64) return t * 4;
    if (modeBinningGain == 128) return t * 2;
  }
  return t;
}

void CAEAFE::SettleSwitch(uint32_t endPhase) {
  if (contextSwitch.phase != kCsSettling) return;
  ++contextSwitch.settleCounter;
  // The flag falls after five frames at the latest, but the phase and the changed speeds last
  // until the picture is stable or the gain is at its maximum.
  if (contextSwitch.settleCounter >= 5) contextSwitch.settleFlag = 0;
  if (isStable != 0 || atMaxGain != 0) {
    contextSwitch.settleFlag = 0;
    gainConvSpeed[0] = savedGainConvSpeed[0];
    gainConvSpeed[1] = savedGainConvSpeed[1];
    contextSwitch.phase = endPhase;
  }
}

void CAEAFE::SetSwitchTargets(uint16_t target) {
  // UpdateTarget has already run when a switch gets here, so the new input target counts from the
  // next frame.
  SetFaceTarget(0, target);
  SetFaceTarget(1, target);
  inputTargetBrightness = target;
}

uint64_t CAEAFE::LeaveBinnedConfiguration(uint64_t t, uint64_t k, uint64_t tp,
                                          uint64_t binningRatio) {
  const uint32_t estimate = EstimateBrightnessForCS(currentUpdate.EIT);
  SettleSwitch(1);
  bool go = false;
  // All ones stands for no transition point, and the EIT decides instead: with k 8 and a maximum
  // of 900 the target must be below 100.
  if (tp == 0xFFFFFFFF) {
    go = base::DivideOrZero(maxEIT, k + 1) > t;
  } else if (estimate <= tp + tp / 2 + tp * k) {
    // Still too dark to leave. A transition point of 10 with k 8 puts this limit at 95, above the
    // 80 at which the binned configuration is entered, so the two do not alternate.
    gainConvSpeed[0] = gainConvSpeed[1] = 40;
    SetSwitchTargets(100);
  } else {
    gainConvSpeed[0] = savedGainConvSpeed[0];
    gainConvSpeed[1] = savedGainConvSpeed[1];
    // Leaves only while the scene is quiet, unless a flicker change or the preflash disturbs the
    // picture anyway.
    go = largestTileChange < 31 || flickerChanged != 0 || preflashActive != 0;
  }
  // Mode 2 forces the switch, mode 1 follows the decision above.
  if (contextSwitchMode == 2 || (contextSwitchMode == 1 && go)) {
    UpdateEITBoundaries(0);
    // Built from the applied EIT and not from the target, so the switch itself keeps the
    // brightness and later frames converge.
    const uint64_t result = currentUpdate.EIT * binningRatio;
    // Undoes the speeds and targets that the binned configuration had set.
    gainConvSpeed[0] = savedGainConvSpeed[0];
    gainConvSpeed[1] = savedGainConvSpeed[1];
    SetFaceTarget(0, savedFdaeTargets[0]);
    SetFaceTarget(1, savedFdaeTargets[1]);
    inputTargetBrightness = contextSwitch.targetCopy;
    contextSwitch.decision = 0;
    // If the converted EIT does not fit, the scale makes up for it: 1.5 times the maximum gives
    // 384, limited to the base times k.
    csEITScale = maxEIT < result
                     ? static_cast<uint32_t>(std::min<uint64_t>(
                           uint64_t{csEITScaleBase} * k, base::DivideOrZero(result << 8, maxEIT)))
                     : csEITScaleBase;
    AfterSwitch();
    return result;
  }
  csEITScale = csEITScaleBase;
  return t;
}

uint64_t CAEAFE::EnterBinnedConfiguration(uint64_t t, uint64_t k, uint64_t tp,
                                          uint64_t binningRatio) {
  const uint32_t estimate = EstimateBrightnessForCS(maxEIT);
  SettleSwitch(0);
  // All conditions must hold: the target is at the end of the range, the gain is used up, the
  // scene is dark enough and quiet.
  const bool go = maxEIT <= t && atMaxGain != 0 && estimate <= tp * k && largestTileChange < 31;
  if (contextSwitchMode == 3 || (contextSwitchMode == 1 && go)) {
    UpdateEITBoundaries(1);
    gainConvSpeed[0] = gainConvSpeed[1] = 40;
    SetSwitchTargets(100);
    contextSwitch.decision = 1;
    csEITScale = csEITScaleBase;
    // The inverse of the conversion on leaving, again from the applied EIT.
    const uint64_t result = base::DivideOrZero(currentUpdate.EIT, binningRatio);
    AfterSwitch();
    return result;
  }
  // Returns to the base gradually, about 38 % of the way per frame: with a base of 256, 512
  // becomes 415.
  csEITScale = (csEITScaleBase * 96 + csEITScale * 159) / 255;
  return t;
}

void CAEAFE::AfterSwitch() {
  // Forced switches, modes 2 and 3, do not settle.
  if (contextSwitchMode != 1) return;
  // A value left from the old configuration would end the settling at once.
  atMaxGain = 0;
  contextSwitch.settleCounter = 0;
  contextSwitch.settleFlag = 1;
  contextSwitch.phase = kCsSettling;
  reconfigure = 1;
}
