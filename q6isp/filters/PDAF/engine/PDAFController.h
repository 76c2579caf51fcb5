// The focus controller of one PDAF channel: turns the scene's two defocus estimates into the
// channel's per-frame answer to the AF filter. TRACKING names a lens target that phase detection
// vouches for; NO_DATA hands focus to contrast AF; PENDING and LOCKED report a lock-when-done
// request's progress. It keeps the host's focus-now request, how long the lens has been on target,
// and watches the second (correlation) estimate for a stable disagreement with the lens, which
// forces a contrast sweep over a list of positions ("correction").
//
// Runs on the PDAF filter's task only. Times are milliseconds; the intent is 0 VIDEO or 1 PHOTO.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFSceneDefocus.h"

namespace PDAF {

class Controller {
 public:
  /// One row of the built-in hysteresis table.
  struct Params {
    int32_t intent;
    int32_t minLux;
    int32_t confidenceEnter;
    int32_t confidenceAbort;
    int32_t tilesEnter;
    int32_t tilesAbort;
    int32_t dutyBudget;  ///< Only the low byte is used.
  };

  /// What the first stage gives the second.
  struct Begin {
    float speed;
    float target;
    int32_t curveC;
    int32_t curveD;
  };

  /// The correction's values of the last frame, for the debug records.
  struct Correction {
    int32_t corrMax, corrMin, corrRange, corrMaxStable, corrMinStable;
  };

  void reset();
  void focusNow(uint64_t time, const PDAFCommandFocusNow& command);
  [[nodiscard]] Output run(const FocusTuning& tuning, bool newRequest, int intent,
                           unsigned patternKind, const FrameInfo& frame,
                           const SceneDefocus& estimate, const SceneDefocus& correction, int tiles,
                           uint64_t time);

  /// The first stage: speed, target and curves, the on-target clock and the lock's scan count.
  Begin begin(const Params& params, const FocusTuning::Control& control, bool newRequest,
              const FrameInfo& frame, const SceneDefocus& estimate, int tiles, uint64_t time,
              int intent);
  /// The second stage: status, lock and stability.
  void update(const Params& params, const FrameInfo& frame, const SceneDefocus& estimate,
              unsigned patternKind, uint64_t time, Output& output);

  static const Params& ParamsFor(int intent, uint16_t lux);

  void setDebugMask(uint32_t mask) { debugMask = mask; }
  void setForced(bool value) { forced = value ? 1 : 0; }
  bool isForced() const { return forced != 0; }

  // What the debug records show of the correction.
  const Correction& correctionValues() const { return corr; }
  int32_t minConfidence() const { return minConf; }
  int32_t minValidTiles() const { return minValid; }
  uint32_t triggers() const { return triggerCount; }
  uint32_t frames() const { return frameCount; }
  uint64_t inFocusSince() const { return inFocusStartTime; }

 private:
  struct Thresholds {
    float confidenceEnter, confidenceAbort;
    uint32_t tilesEnter, tilesAbort;
  };
  struct Decision {
    bool lowConf, lowTiles, useFallback, dutyCycle;
    uint64_t inFocusDuration;
  };

  static Thresholds ThresholdsFor(const Params& params, const SceneDefocus& estimate);
  void UpdateContinuous(const FrameInfo& frame, uint64_t inFocusDuration, Output& output);
  void UpdateLock(const FrameInfo& frame, bool useFallback, uint64_t inFocusDuration, uint64_t time,
                  Output& output);
  void UpdateRunningMeans(const SceneDefocus& estimate);
  bool IsWeak(const Output& output, const Thresholds& limits, const SceneDefocus& estimate) const;

  void InitialiseOutput(Output& output, const FrameInfo& frame, const Begin& first,
                        const FocusTuning::Control& control) const;
  void Bypass(const FrameInfo& frame, int intent, const SceneDefocus& correction,
              const Output& output);
  void Correct(const FrameInfo& frame, int intent, const SceneDefocus& correction, Output& output);
  /// True when the frame completes a trigger; `aboveBand` tells which way the sweep goes.
  bool MeasureCorrection(const FrameInfo& frame, int intent, const SceneDefocus& correction,
                         bool& aboveBand);
  void TriggerSweep(const FrameInfo& frame, int intent, bool aboveBand, Output& output) const;
  void GateOnConfidence(const FrameInfo& frame, int intent, Output& output);
  void RestartCorrection();
  void RelaxMinimums(int intent);

  // State dump (controller_print.cpp).
  void PrintState(const FrameInfo& frame, const SceneDefocus& estimate, const Thresholds& limits,
                  const Decision& decision, uint64_t time, const Output& output) const;
  void PrintDecision(const FrameInfo& frame, const Decision& decision, uint64_t time,
                     const Output& output) const;

  uint32_t debugMask = 0;
  int32_t focusingMode = 0;
  int32_t focusMethods[2] = {};
  uint8_t lensMotionSpeedHint = 0;
  uint32_t timeLimit = 0;
  uint32_t minScanCoverage = 0;
  uint32_t minOnTargetDurationToBeStable = 0;
  uint64_t inFocusStartTime = 0;
  uint32_t onTargetPos = 0;
  uint8_t fallbackInProgress = 0;
  uint64_t dutyUsed = 0;
  uint64_t dutyBudget = 0;
  uint64_t lockRequestTime = 0;
  uint8_t lockYieldToFallback = 0;
  uint8_t lockDidYieldToFallback = 0;
  uint8_t lockCompleted = 0;
  int32_t lockScanGoal = 0;
  int32_t lockScanRemaining = 0;
  uint8_t forced = 0;
  float confidenceAverage = -1;
  float validTilesAverage = -1;
  // The correction.
  float history[15] = {};
  uint32_t frameCount = 0;
  uint32_t triggerCount = 0;
  float stable[6] = {};
  uint32_t stableIndex = 0;
  int32_t minConf = 1500;
  int32_t minValid = 4;
  int32_t lastConf = 0;
  int32_t lastValid = 0;
  Correction corr{};
};

}  // namespace PDAF
