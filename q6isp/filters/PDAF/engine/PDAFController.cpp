/*
 * Each frame goes through run(): begin() works out speed, target and the on-target clock, update()
 * decides whether the estimate can be tracked, and then the second estimate is either bypassed or
 * fed to the correction. The stages talk through member state as well as through Output, so their
 * order matters: update() reads the clock, scan count and fallback flag that begin() has just set.
 * focusNow() replaces the host's request between frames, and reset() clears the measurement
 * history but leaves that request in place. The correction keeps its own frame counter, history
 * and confidence minimums, which persist from frame to frame until a restart.
 */
#include "q6isp/filters/PDAF/engine/PDAFController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "vrn/core/CLogger.h"

namespace PDAF {
namespace {

// Two rows per intent, video first. Within a pair the row with the real lux limit must precede the
// -1 row, because ParamsFor tests only the first of the two and takes the other for everything
// else.
constexpr Controller::Params kParamsTable[] = {
    {0, 35, 5000, 20000, 4, 6, 0},
    {0, -1, 5000, 20000, 4, 6, 0},
    {1, 35, 10000, 20000, 4, 8, 0},
    {1, -1, 10000, 20000, 4, 8, 0},
};

/// Relaxed after a confident or bypassed frame, strict after an unconfident one.
struct Minimums {
  int32_t confidence, valid;
};
// Both tables are indexed by IntentIndex, so the first pair is video. The gap between them is a
// hysteresis: a photo channel that drops below 1500 or 4 tiles must reach 2500 and 6 before it
// counts as confident again.
constexpr Minimums kRelaxed[2] = {{2250, 6}, {1500, 4}};
constexpr Minimums kStrict[2] = {{3750, 9}, {2500, 6}};

// Folds every non-zero intent onto the photo entry, which keeps the index inside the two-entry
// tables.
int IntentIndex(int intent) { return intent == 0 ? 0 : 1; }

// The low eight bits are dropped before the conversion, so the level moves in whole steps: 700
// gives 2.0, not 2.73.
float SceneLevel(const FrameInfo& frame) { return static_cast<float>(frame.sceneLevel >> 8); }
float TotalGain(const FrameInfo& frame) { return frame.noiseC * frame.sensorGain * frame.ispGain; }
bool HasShiftMap(const FrameInfo& frame) {
  return frame.shiftMap.samplesX >= 1 && frame.shiftMap.samplesY >= 1;
}

}  // namespace

const Controller::Params& Controller::ParamsFor(int intent, uint16_t lux) {
  // For intent 1 the pair starts at row 2: lux 35 selects row 2 and lux 34 selects row 3.
  const int first = 2 * IntentIndex(intent);
  return kParamsTable[first].minLux <= lux ? kParamsTable[first] : kParamsTable[first + 1];
}

// Leaves the focus-now request, the lock flags, the duty counters and the debug mask as they are;
// only focusNow() or later frames change those. It also cancels a forced fallback.
void Controller::reset() {
  inFocusStartTime = 0;
  forced = 0;
  std::fill(std::begin(history), std::end(history), 0.0f);
  frameCount = 0;
  triggerCount = 0;
  std::fill(std::begin(stable), std::end(stable), 0.0f);
  stableIndex = 0;
  lastConf = lastValid = 0;
  corr = {};
  // Equal to the relaxed photo minimums. They hold until the first Bypass or GateOnConfidence
  // picks values for the actual intent.
  minConf = 1500;
  minValid = 4;
  // A negative average means "no sample yet"; UpdateRunningMeans then takes the next frame as it
  // is instead of blending it with zero.
  confidenceAverage = -1;
  validTilesAverage = -1;
}

void Controller::focusNow(uint64_t time, const PDAFCommandFocusNow& command) {
  if ((debugMask & logging::kController) != 0) command.print();
  focusingMode = static_cast<int32_t>(command.focusingMode);
  focusMethods[0] = command.focusMethods[0];
  focusMethods[1] = command.focusMethods[1];
  lensMotionSpeedHint = command.lensMotionSpeedHint;
  // The mode's three words; continuous mode keeps its on-target duration in the first.
  timeLimit = command.lockWhenDoneMode.timeLimit;
  minScanCoverage = command.lockWhenDoneMode.minScanCoverage;
  minOnTargetDurationToBeStable = command.lockWhenDoneMode.minOnTargetDurationToBeStable;
  if (focusingMode == PDAFCommandFocusNow::LOCK_WHEN_DONE) {
    lockRequestTime = time;
    const int32_t coverage = static_cast<int32_t>(minScanCoverage);
    // The goal is a number of tiles out of 128 for a percentage: 50 gives 64. The floor of 16
    // joins on smoothly, since 13 percent also truncates to 16.
    lockScanGoal = lockScanRemaining = minScanCoverage > 12 ? coverage * 128 / 100 : 16;
  } else if (focusingMode == PDAFCommandFocusNow::CONTINUOUS) {
    lockRequestTime = 0;
    lockScanGoal = lockScanRemaining = 0;
  }
  // The lock flags are latches that stay set once raised, so each new request has to clear them,
  // or it would inherit the outcome of the one before.
  lockYieldToFallback = lockDidYieldToFallback = lockCompleted = 0;
  // Time spent on target before the request does not count toward its stability.
  inFocusStartTime = 0;
}

Output Controller::run(const FocusTuning& tuning, bool newRequest, int intent, unsigned patternKind,
                       const FrameInfo& frame, const SceneDefocus& estimate,
                       const SceneDefocus& correction, int tiles, uint64_t time) {
  const int row = IntentIndex(intent);
  const Params& params = ParamsFor(intent, frame.lux);
  // Tap regions have their own tuning set; both sets are indexed by intent.
  const FocusTuning::Control& control =
      RoiClass(estimate.roiType) == kTapClass ? tuning.tapControl[row] : tuning.control[row];
  // Must precede update(), which relies on the clock, duty and scan counters as advanced for this
  // frame.
  const Begin first = begin(params, control, newRequest, frame, estimate, tiles, time, intent);
  Output output;
  InitialiseOutput(output, frame, first, control);
  update(params, frame, estimate, patternKind, time, output);

  // The correction runs only when phase detection has no answer. Tap regions and preflash frames
  // are left out even then, and bypassing also discards the collected history, so it starts afresh
  // afterwards.
  if (correction.roiType == TAP || frame.flashState == kFlashPreflash || output.status != NO_DATA) {
    Bypass(frame, intent, correction, output);
    return output;
  }
  // The measured availability and coverage stay: the correction re-initialises the lens fields
  // only, so that a blind channel still reports itself unavailable.
  const uint8_t available = output.available;
  const uint32_t validTilesPercent = output.validTilesPercent;
  Begin blind = first;
  // With target and goal both at the present position, the blind answer asks for no lens movement.
  blind.target = static_cast<float>(frame.focusPos);
  InitialiseOutput(output, frame, blind, control);
  output.status = NO_DATA;
  output.focusPosGoal = frame.focusPos;
  output.curveC = output.curveD = 0;
  output.controlWord = 0xFFFF;
  std::memset(output.control, 0, sizeof(output.control));
  output.available = available;
  output.validTilesPercent = validTilesPercent;
  Correct(frame, intent, correction, output);
  return output;
}

void Controller::InitialiseOutput(Output& output, const FrameInfo& frame, const Begin& first,
                                  const FocusTuning::Control& control) const {
  // Every field not assigned below starts at zero, including the sweep list and its count, the
  // trigger and the mute flag. Later stages set them only when needed.
  std::memset(&output, 0, sizeof(output));
  output.status = TRACKING;
  output.frameInfo = frame;
  output.speed = first.speed;
  output.focusPos = frame.focusPos;
  output.focusPosGoal = static_cast<uint32_t>(static_cast<int32_t>(frame.goalPos));
  output.targetPos = first.target;
  output.curveC = first.curveC;
  output.curveD = first.curveD;
  output.controlWord = control.controlWord;
  std::memcpy(output.control, control.passThrough, sizeof(output.control));
  output.validTilesPercent = 100;
  output.secondPercent = 100;
  output.available = 1;
  output.focusRoi = InitialFocusRoi();
}

Controller::Begin Controller::begin(const Params& params, const FocusTuning::Control& control,
                                    bool newRequest, const FrameInfo& frame,
                                    const SceneDefocus& estimate, int tiles, uint64_t time,
                                    int intent) {
  const float level = SceneLevel(frame);
  const float gain = TotalGain(frame);
  const int32_t position = frame.focusPos;
  Begin result{};
  // The estimate is an offset from the present lens position, so the sum is an absolute position.
  // It is not limited to 0..255 here; the on-target test below deals with targets beyond the ends.
  result.target = estimate.defocus + static_cast<float>(position);
  result.curveC = control.curveC;
  // The second curve value is never allowed below the first, whatever the tuning points give.
  result.curveD = std::max(
      result.curveC, base::SaturateCast<int32_t>(EstimateCurve(control.curveDPoints, 8, level)));
  result.speed = EstimateCurve(control.speedPoints, 8, control.speedFromGain != 0 ? gain : level);
  float tolerance = 1.0f;
  // With a shift map the speed from the tuning curve is replaced. Video also accepts a wider
  // on-target error at gain above 10, while photo keeps the tolerance of 1.
  if (HasShiftMap(frame)) {
    if (intent == 0) {
      result.speed = level / 5.0f;
      if (gain > 10.0f) tolerance = 1.8f;
    } else {
      result.speed = gain > 10.0f ? 2.8f : 2.3f;
    }
  }
  bool onTarget = false;
  // The lens cannot reach a target beyond its travel, so the end stop itself counts as on target.
  // A target of 260 would otherwise stay 5 away from position 255 and the clock would never start.
  if (result.target <= 0) {
    onTarget = position == 0;
  } else if (result.target >= 255) {
    onTarget = position == 255;
  } else {
    const float error = static_cast<float>(position) - result.target;
    onTarget = -tolerance <= error && error <= tolerance;
  }
  if (onTarget) {
    // Overrides whichever speed was chosen above once the lens has arrived.
    result.speed = level / 3.0f;
    onTargetPos = static_cast<uint32_t>(position);
    // Only the first on-target frame sets the clock, so it measures an unbroken stay; a single
    // frame off target clears it. Zero doubles as "not on target".
    if (inFocusStartTime == 0) inFocusStartTime = time;
  } else {
    inFocusStartTime = 0;
  }
  // Any focus method numbered above PDAF counts as a fallback sweep in progress. This selects the
  // stricter limits in update().
  fallbackInProgress = frame.method > static_cast<int32_t>(FocusMethod::PDAF) ? 1 : 0;
  // The duty counters are re-armed on every frame of a sweep, so the count of used tiles
  // effectively starts from the sweep's last frame.
  if (fallbackInProgress != 0) {
    dutyUsed = 0;
    dutyBudget = uint64_t{static_cast<uint8_t>(params.dutyBudget)} * 128;
  }
  dutyUsed += static_cast<uint64_t>(static_cast<int64_t>(tiles));
  if (focusingMode == PDAFCommandFocusNow::LOCK_WHEN_DONE) {
    // A new request restarts the time limit that UpdateLock checks.
    if (newRequest) lockRequestTime = time;
    const int32_t goal = static_cast<int32_t>(minScanCoverage) * 128 / 100;
    if (goal > lockScanGoal) {
      lockScanRemaining += goal - lockScanGoal;
      lockScanGoal = goal;
    }
    // Counts down the tiles still to be scanned and stops at zero, because UpdateLock treats any
    // non-zero value as pending. A goal of 64 at 30 tiles a frame goes 34, 4, 0.
    lockScanRemaining = std::max(lockScanRemaining - tiles, 0);
  }
  return result;
}

Controller::Thresholds Controller::ThresholdsFor(const Params& params,
                                                 const SceneDefocus& estimate) {
  const int roiClass = RoiClass(estimate.roiType);
  // Ordinary regions take the table values unchanged. Tap and object regions may hold few tiles,
  // so their limits are scaled to the region below.
  if (roiClass != kTapClass && roiClass != kObjectClass) {
    return {static_cast<float>(params.confidenceEnter), static_cast<float>(params.confidenceAbort),
            static_cast<uint32_t>(params.tilesEnter), static_cast<uint32_t>(params.tilesAbort)};
  }
  const uint32_t total = static_cast<uint32_t>(estimate.total);
  const uint32_t share = roiClass == kTapClass ? total / 4 : total / 3;
  // A tap region of 16 tiles gets limits of 4 and 8 tiles with half the table's confidence. An
  // object region of 48 is capped at 10 and 20. When the share is 0 or 1 tile, the confidence
  // limits fall to a quarter.
  const uint32_t tiles = std::min(share, 10u);
  const float scale = tiles > 1 ? 0.5f : 0.25f;
  return {static_cast<float>(params.confidenceEnter) * scale,
          static_cast<float>(params.confidenceAbort) * scale, tiles, 2 * tiles};
}

void Controller::update(const Params& params, const FrameInfo& frame, const SceneDefocus& estimate,
                        unsigned /*patternKind*/, uint64_t time, Output& output) {
  const Thresholds limits = ThresholdsFor(params, estimate);
  const float conf = static_cast<float>(estimate.totalConf);
  const int64_t valid = estimate.totalValid;
  const bool fallback = fallbackInProgress != 0;
  Decision decision{};
  // Leaving a sweep takes more confidence than staying out of one, which stops the channel from
  // flapping between the two methods. An ordinary photo region falls back at 10000 or less, but
  // once a sweep runs it must exceed 20000 to return. The tile limits work the same way, and
  // either test alone is enough to fall back.
  decision.lowConf = conf <= limits.confidenceEnter || (conf <= limits.confidenceAbort && fallback);
  decision.lowTiles =
      valid <= int64_t{limits.tilesEnter} || (valid <= int64_t{limits.tilesAbort} && fallback);
  // Reports only what was measured: a forced fallback changes the status below but leaves the
  // channel available.
  output.available = decision.lowConf || decision.lowTiles ? 0 : 1;
  // The total is raised to at least 1 so that an empty region gives a percentage instead of
  // dividing by zero.
  output.validTilesPercent =
      base::SaturateCast<uint32_t>(static_cast<float>(estimate.totalValid) * 100.0f /
                                   static_cast<float>(std::max(estimate.total, 1)));
  decision.useFallback = decision.lowConf || decision.lowTiles || forced != 0;
  if (decision.useFallback) output.status = NO_DATA;
  // The clock must be tested for zero first, or an off-target frame would report the whole time
  // since zero as its duration.
  decision.inFocusDuration = inFocusStartTime != 0 ? time - inFocusStartTime : 0;
  // A zero budget turns the duty hold off. Otherwise it lasts while the tiles used since the last
  // sweep stay within the budget.
  decision.dutyCycle = dutyBudget != 0 && dutyUsed <= dutyBudget;
  if ((debugMask & logging::kController) != 0) {
    PrintState(frame, estimate, limits, decision, time, output);
  }

  if (focusingMode == PDAFCommandFocusNow::CONTINUOUS) {
    UpdateContinuous(frame, decision.inFocusDuration, output);
  } else if (focusingMode == PDAFCommandFocusNow::LOCK_WHEN_DONE) {
    UpdateLock(frame, decision.useFallback, decision.inFocusDuration, time, output);
  }
  const uint32_t position = frame.focusPos;
  if (focusingMode != PDAFCommandFocusNow::LOCK_WHEN_DONE && decision.dutyCycle) {
    // During the hold the lens is frozen and the on-target clock cleared, so stability has to be
    // earned again afterwards.
    inFocusStartTime = 0;
    output.status = NO_DATA;
    output.focusPos = output.focusPosGoal = position;
    output.focusStable = 0;
  } else {
    // Ends the hold for good: with the budget at zero it cannot resume until another fallback
    // sweep re-arms it in begin().
    dutyUsed = dutyBudget = 0;
  }
  // Keeps the lens still while the flash fires. It comes after the mode handling so that it
  // overrides any position set there; the status is left alone.
  if (frame.flashState == kFlashStrobe) output.focusPos = output.focusPosGoal = position;
  if (fallback) onTargetPos = position;
  // Has to run before IsWeak, which compares this frame with averages that already include it.
  UpdateRunningMeans(estimate);
  output.weakConfidence = IsWeak(output, limits, estimate) ? 1 : 0;
  if ((debugMask & logging::kController) != 0) PrintDecision(frame, decision, time, output);
}

void Controller::UpdateContinuous(const FrameInfo& frame, uint64_t inFocusDuration,
                                  Output& output) {
  // In this mode timeLimit holds the on-target duration, not a timeout. The cases below can still
  // withdraw the stable flag.
  output.focusStable = inFocusDuration >= timeLimit ? 1 : 0;
  // Removes anything left from an earlier lock request.
  lockYieldToFallback = lockDidYieldToFallback = lockCompleted = 0;
  lockRequestTime = 0;
  lockScanGoal = lockScanRemaining = 0;
  const uint32_t position = frame.focusPos;
  switch (output.status) {
    case NA:
    case NO_DATA:
      // Without data the lens stays where it is, and a long stay on target does not make it
      // stable.
      output.focusPos = output.focusPosGoal = position;
      output.focusStable = output.forcedTrigger = 0;
      break;
    case TRACKING:
      output.forcedTrigger = 0;
      break;
    case PENDING:
      output.focusStable = output.forcedTrigger = 0;
      break;
    case LOCKED:
      output.focusPos = output.focusPosGoal = position;
      output.focusStable = 1;
      output.forcedTrigger = 0;
      break;
    default:
      break;
  }
}

void Controller::UpdateLock(const FrameInfo& frame, bool useFallback, uint64_t inFocusDuration,
                            uint64_t time, Output& output) {
  output.focusStable = inFocusDuration >= minOnTargetDurationToBeStable ? 1 : 0;
  // Notes that the sweep asked for on an earlier frame has really begun. From then on no further
  // trigger is requested.
  if (lockYieldToFallback != 0 && fallbackInProgress != 0) lockDidYieldToFallback = 1;
  bool pending = false;
  bool done = false;
  // A forced fallback is neither pending nor done, so unless the lock has already completed it
  // yields to contrast AF at once.
  if (forced == 0) {
    // Pending while tiles remain to be scanned, or while a preflash frame has no data and focusing
    // under flash may not start yet.
    pending =
        lockScanRemaining != 0 || (frame.flashFocusCanStart == 0 &&
                                   frame.flashState == kFlashPreflash && output.status == NO_DATA);
    // Done on timeout, or when the lens is stable on target and phase detection has not given up
    // the request. The timeout holds regardless of focus quality.
    done =
        time - lockRequestTime > timeLimit || (output.focusStable != 0 && lockYieldToFallback == 0);
  }
  if (done) lockCompleted = 1;
  // Completion is latched first, so when the time limit passes on the same frame that confidence
  // is lost, the request completes instead of yielding.
  if (useFallback && lockCompleted == 0 && !pending) lockYieldToFallback = 1;
  // Keeps the on-target clock at zero until the scan goal is met, so the stable duration is
  // counted only from then on.
  if (lockScanRemaining != 0) inFocusStartTime = 0;

  const uint32_t position = frame.focusPos;
  const uint8_t retrigger = lockDidYieldToFallback == 0 ? 1 : 0;
  if (pending) {
    output.status = PENDING;
    output.focusStable = output.forcedTrigger = 0;
    return;
  }
  // Tested before completion because both latches can be set: a request that has yielded stays
  // with NO_DATA even after its time limit, until focusNow() or continuous mode clears the latch.
  if (lockYieldToFallback != 0) {
    output.status = NO_DATA;
    output.focusStable = 0;
    output.forcedTrigger = retrigger;
    output.focusPos = output.focusPosGoal = position;
    return;
  }
  // Completion overrides the status from update(), so a lock holds the present position even on a
  // frame without usable data.
  if (lockCompleted != 0) output.status = LOCKED;
  switch (output.status) {
    case NA:
    case NO_DATA:
      output.focusStable = 0;
      output.forcedTrigger = retrigger;
      output.focusPos = output.focusPosGoal = position;
      break;
    case TRACKING:
      output.forcedTrigger = 0;
      break;
    case PENDING:
      output.focusStable = output.forcedTrigger = 0;
      break;
    case LOCKED:
      output.focusStable = 1;
      output.forcedTrigger = 0;
      output.focusPos = output.focusPosGoal = position;
      break;
    default:
      break;
  }
}

void Controller::UpdateRunningMeans(const SceneDefocus& estimate) {
  const float conf = static_cast<float>(estimate.totalConf);
  const float valid = static_cast<float>(estimate.totalValid);
  // Each frame contributes one sixteenth: an average of 8000 followed by a sample of 4800 becomes
  // 7800.
  confidenceAverage = confidenceAverage < 0 ? conf : (confidenceAverage * 15.0f + conf) / 16.0f;
  validTilesAverage = validTilesAverage < 0 ? valid : (validTilesAverage * 15.0f + valid) / 16.0f;
}

bool Controller::IsWeak(const Output& output, const Thresholds& limits,
                        const SceneDefocus& estimate) const {
  // Marks tracking that is low but steady. For an ordinary photo region that means at most about
  // 22000 confidence and 10 valid tiles, with neither fallen from its average by more than a third
  // of that limit. A sudden drop therefore does not count as weak, while a rise gives a negative
  // difference and passes.
  if (output.status != TRACKING) return false;
  const int32_t a = base::SaturateCast<int32_t>(limits.confidenceAbort * 1.1f);
  const int32_t b = base::SaturateCast<int32_t>(static_cast<float>(limits.tilesAbort) * 1.25f);
  const int32_t confDrop =
      base::SaturateCast<int32_t>(confidenceAverage - static_cast<float>(estimate.totalConf));
  const int32_t validDrop =
      base::SaturateCast<int32_t>(validTilesAverage - static_cast<float>(estimate.totalValid));
  return estimate.totalConf <= a && estimate.totalValid <= b && confDrop <= a / 3 &&
         validDrop <= b / 3;
}

void Controller::RelaxMinimums(int intent) {
  minConf = kRelaxed[IntentIndex(intent)].confidence;
  minValid = kRelaxed[IntentIndex(intent)].valid;
}

void Controller::RestartCorrection() {
  // A zero counter sends MeasureCorrection back through its five warm-up frames. The confidence
  // minimums are not touched; callers set those themselves.
  frameCount = 0;
  triggerCount = 0;
  stableIndex = 0;
  std::fill(std::begin(history), std::end(history), 0.0f);
  std::fill(std::begin(stable), std::end(stable), 0.0f);
}

void Controller::Bypass(const FrameInfo& frame, int intent, const SceneDefocus& correction,
                        const Output& output) {
  if ((debugMask & logging::kCorrection) != 0) {
    CLogger::Print(
        "PDAF:CH%u:Corr [0] bypassed  (flow != NO_DATA) = %s isTapToFocus = %s isPreFlash = %s\n",
        unsigned{frame.channel}, output.status != NO_DATA ? "Y" : "N",
        correction.roiType == TAP ? "Y" : "N", frame.flashState == kFlashPreflash ? "Y" : "N");
  }
  RestartCorrection();
  corr = {};
  // Remembered because GateOnConfidence may next run on a sweep frame, where Correct does not
  // refresh these values.
  lastConf = correction.totalConf;
  lastValid = correction.totalValid;
  RelaxMinimums(intent);
}

void Controller::Correct(const FrameInfo& frame, int intent, const SceneDefocus& correction,
                         Output& output) {
  corr = {};
  const bool print = (debugMask & logging::kCorrection) != 0;
  const unsigned channel = frame.channel;
  if (print) {
    CLogger::Print("PDAF:CH%u:Corr [0] running  defocus = %f focusPos = %d focusMethod = %d\n",
                   channel, static_cast<double>(correction.defocus), int{frame.focusPos},
                   frame.method);
    CLogger::Print(
        "PDAF:CH%u:Corr [0] running  totalConf = %d totalValid = %d total = %d minConf = %d "
        "minValid = %d corrhisto = %d\n",
        channel, correction.totalConf, correction.totalValid, correction.total, minConf, minValid,
        int{correction.corrhisto});
  }
  fallbackInProgress = frame.method > static_cast<int32_t>(FocusMethod::PDAF) ? 1 : 0;
  if (fallbackInProgress != 0) {
    if (print) CLogger::Print("PDAF:CH%u:Corr [1] contrast sweep in progress\n", channel);
    // Samples taken before a sweep must not be compared with those after it, when the lens may
    // stand elsewhere.
    RestartCorrection();
  } else {
    lastConf = correction.totalConf;
    lastValid = correction.totalValid;
    bool aboveBand = false;
    // The counter is advanced only after measuring, so the warm-up writes history entries 0 to 4.
    if (MeasureCorrection(frame, intent, correction, aboveBand)) {
      TriggerSweep(frame, intent, aboveBand, output);
    }
    ++frameCount;
    output.focusStable = 0;
    output.status = NO_DATA;
    output.focusPosGoal = frame.focusPos;
  }
  // Runs in both branches; during a sweep it judges the confidence of the last frame before it.
  GateOnConfidence(frame, intent, output);
}

bool Controller::MeasureCorrection(const FrameInfo& frame, int intent,
                                   const SceneDefocus& correction, bool& aboveBand) {
  const float defocus = correction.defocus;
  // The first five frames only collect the reference and can never trigger.
  if (frameCount < 5) {
    triggerCount = 0;
    stableIndex = 0;
    std::fill(std::begin(stable), std::end(stable), 0.0f);
    history[frameCount] = defocus;
    return false;
  }
  float max = -255, min = 255;
  // Entry 0 is left out, so the reference is the second to fifth frames after a restart. It is not
  // updated later: new samples are compared with a fixed band, not a sliding one.
  for (int i = 1; i <= 4; ++i) {
    max = std::max(max, history[i]);
    min = std::min(min, history[i]);
  }
  // Taken before the current sample is stored, so the frame is compared with its four
  // predecessors. Until four have been stored, zeros from the restart still take part.
  float maxStable = -255, minStable = 255;
  for (int i = 0; i < 4; ++i) {
    maxStable = std::max(maxStable, stable[i]);
    minStable = std::min(minStable, stable[i]);
  }
  stable[stableIndex] = defocus;
  stableIndex = stableIndex + 1 > 3 ? 0 : stableIndex + 1;

  const int32_t position = frame.focusPos;
  // The tolerated deviation grows with the lens position, from 12 up to 20.
  float range = position > 150   ? 20
                : position > 100 ? 18
                : position > 65  ? 16
                : position > 45  ? 14
                                 : 12;
  if (intent == 0) {
    const float lux = static_cast<float>(frame.lux);
    // Dim video widens the band: four times below lux 6, then falling from 3.4 at lux 6 to 1.6 at
    // lux 9, and unchanged from 10 up. Position 120 at lux 8 gives 18 * 2.2, truncated to 39.
    const float factor = frame.lux < 6 ? 4.0f : frame.lux <= 9 ? -3.0f * lux / 5.0f + 7.0f : 1.0f;
    range = std::trunc(range * factor);
  }
  corr = {base::SaturateCast<int32_t>(max), base::SaturateCast<int32_t>(min),
          base::SaturateCast<int32_t>(range), base::SaturateCast<int32_t>(maxStable),
          base::SaturateCast<int32_t>(minStable)};

  // The band is the unrounded one; the debug values are truncated.
  aboveBand = defocus > max + range;
  const bool outside = defocus < min - range || aboveBand;
  // A frame qualifies when the deviation is large yet repeatable: outside the band, confident
  // enough, and within 15 of the recent samples' extent. With a reference of 2 to 6 and a range of
  // 12, the defocus must be below -10 or above 18.
  const bool qualifies = outside && correction.totalConf >= minConf &&
                         correction.totalValid >= minValid && minStable - 15 < defocus &&
                         defocus < maxStable + 15 && correction.corrhisto != 0;
  // Qualifying frames must be consecutive; one miss starts the count again.
  triggerCount = qualifies ? triggerCount + 1 : 0;
  if ((debugMask & logging::kCorrection) != 0) {
    const unsigned channel = frame.channel;
    CLogger::Print(
        "PDAF:CH%u:Corr [1] defocus = %f max = %f min = %f range = %d triggerCount = %d counter "
        "= %d\n",
        channel, static_cast<double>(defocus), static_cast<double>(max), static_cast<double>(min),
        corr.corrRange, static_cast<int>(triggerCount), static_cast<int>(frameCount));
    CLogger::Print(
        "PDAF:CH%u:Corr [1] totalConf = %d totalValid = %d total = %d minConf = %d minValid = "
        "%d\n",
        channel, correction.totalConf, correction.totalValid, correction.total, minConf, minValid);
    CLogger::Print("PDAF:CH%u:Corr [1] max_stable = %f min_stable = %f stableCount = %d\n", channel,
                   static_cast<double>(maxStable), static_cast<double>(minStable),
                   static_cast<int>(stableIndex));
  }
  // The counter starts at 0, so the twelfth frame after a restart is the earliest that can
  // trigger. The count is not cleared on success, so further qualifying frames trigger again until
  // a restart.
  return triggerCount >= 5 && frameCount >= 11;
}

void Controller::TriggerSweep(const FrameInfo& frame, int intent, bool aboveBand,
                              Output& output) const {
  static constexpr uint8_t kFromNear[] = {0,   20,  40,  60,  80,  100, 120,
                                          140, 160, 180, 200, 220, 240, 255};
  static constexpr uint8_t kFromFar[] = {255, 235, 215, 195, 175, 155, 135,
                                         115, 95,  75,  55,  35,  15,  0};
  const int32_t position = frame.focusPos;
  int count = 0;
  auto add = [&](int value) { output.searchPositions[count++] = static_cast<uint8_t>(value); };
  // Near either end the whole travel is swept from that end, whichever side of the band the
  // defocus was on. Elsewhere the sweep starts at the present position and covers one direction
  // only.
  if (position < 20) {
    for (uint8_t value : kFromNear) add(value);
  } else if (position >= 236) {
    for (uint8_t value : kFromFar) add(value);
  } else if (aboveBand) {
    // Position 100 gives 100, 120 and so on to 240, then 255: nine entries. Stopping at 254 keeps
    // 255 from being listed twice, and no path lists more than the 14 entries of the tables.
    for (int value = position; value <= 254; value += 20) add(value);
    add(255);
  } else {
    for (int value = position; value >= 1; value -= 20) add(value);
    add(0);
  }
  output.forcedTrigger = 1;
  output.searchPosCount = static_cast<int16_t>(count);
  if ((debugMask & logging::kCorrection) == 0) return;
  const unsigned channel = frame.channel;
  CLogger::Print("PDAF:CH%u:Corr [2] triggering contrast AF, intent = %d pos[%d] = [\n", channel,
                 intent, count);
  const uint8_t* p = output.searchPositions;
  int i = 0;
  // Prints five to a line; the closing bracket goes here only when the count is a multiple of
  // five, otherwise the switch below prints the rest with it.
  for (; i + 5 <= count; i += 5) {
    CLogger::Print("PDAF:CH%u:Corr [2]  %3d, %3d, %3d, %3d, %3d%s\n", channel, p[i], p[i + 1],
                   p[i + 2], p[i + 3], p[i + 4], i + 5 == count ? " ]" : "");
  }
  switch (count - i) {
    case 1:
      CLogger::Print("PDAF:CH%u:Corr [2]  %3d ]\n", channel, p[i]);
      break;
    case 2:
      CLogger::Print("PDAF:CH%u:Corr [2]  %3d, %3d ]\n", channel, p[i], p[i + 1]);
      break;
    case 3:
      CLogger::Print("PDAF:CH%u:Corr [2]  %3d, %3d, %3d ]\n", channel, p[i], p[i + 1], p[i + 2]);
      break;
    case 4:
      CLogger::Print("PDAF:CH%u:Corr [2]  %3d, %3d, %3d, %3d ]\n", channel, p[i], p[i + 1],
                     p[i + 2], p[i + 3]);
      break;
    default:
      break;
  }
}

void Controller::GateOnConfidence(const FrameInfo& frame, int intent, Output& output) {
  const bool print = (debugMask & logging::kCorrection) != 0;
  const unsigned channel = frame.channel;
  // A frame that has just triggered always passes, since qualifying already required these same
  // minimums. Its sweep list is therefore never cleared below.
  if (lastConf >= minConf && lastValid >= minValid) {
    if (print) {
      CLogger::Print(
          "PDAF:CH%u:Corr [3] enough confident, muteFocusHint = true, searchPosCount = %d\n",
          channel, int{output.searchPosCount});
    }
    RelaxMinimums(intent);
    output.muteFocusHint = 1;
    return;
  }
  if (print) {
    CLogger::Print("PDAF:CH%u:Corr [3] not confident, muteFocusHint = false, searchPosCount = 0\n",
                   channel);
  }
  // An unconfident frame discards the history and raises the bar, so a new reference is collected
  // from the start.
  RestartCorrection();
  minConf = kStrict[IntentIndex(intent)].confidence;
  minValid = kStrict[IntentIndex(intent)].valid;
  output.muteFocusHint = 0;
  output.searchPosCount = 0;
  std::memset(output.searchPositions, 0, sizeof(output.searchPositions));
}

}  // namespace PDAF
