// The end-stop clamp of the closed-loop focus drivers. It limits each closed-loop target to where
// the lens can really go and learns those stops on the way: while the target stays put (within
// 1 µm) it watches the miss between the last output and a low-passed measurement; once the lens
// is steady (the miss varies by less than 2 µm) yet misses by 3 µm or more near a stop, the stop
// lies where the lens rests, and the clamp takes it (10 µm inside) for every later target. A lens
// that hunts instead re-arms the watch a limited number of times.
//
// The chip families differ in a few rules, given by `EndStopRules` tables: inner-loop gain
// scheduling and the calibrated-stop clamp (the AD5844 alone), counting learning events, and
// learning on the size of the miss alone. Positions are Q8 µm throughout.
#pragma once

#include <cstdint>
#include <optional>

namespace closed_loop {

struct EndStopRules {
  bool gainScheduling;       // rescales the inner-loop gain with the target
  bool calibratedStopClamp;  // limits targets to the calibration's stops, also in mode 0
  bool countsLearning;       // counts learnt bottom stops and exhausted retries
  bool learnsOnMissAlone;    // any sign of miss; top 110..410 µm above the bottom
  bool modeTwoClearsCounts;  // mode 2 also clears the retry and learning counts
  uint16_t modeTwoSettleLimit;
  uint16_t modeTwoWaitStep;
};

inline constexpr EndStopRules kAD5844EndStops{.gainScheduling = true,
                                              .calibratedStopClamp = true,
                                              .countsLearning = false,
                                              .learnsOnMissAlone = false,
                                              .modeTwoClearsCounts = false,
                                              .modeTwoSettleLimit = 10,
                                              .modeTwoWaitStep = 10};
inline constexpr EndStopRules kAD5843EndStops{.gainScheduling = false,
                                              .calibratedStopClamp = false,
                                              .countsLearning = true,
                                              .learnsOnMissAlone = false,
                                              .modeTwoClearsCounts = false,
                                              .modeTwoSettleLimit = 10,
                                              .modeTwoWaitStep = 10};
inline constexpr EndStopRules kAD5842EndStops{.gainScheduling = false,
                                              .calibratedStopClamp = false,
                                              .countsLearning = true,
                                              .learnsOnMissAlone = true,
                                              .modeTwoClearsCounts = false,
                                              .modeTwoSettleLimit = 60,
                                              .modeTwoWaitStep = 60};
inline constexpr EndStopRules kROHM64305EndStops{.gainScheduling = false,
                                                 .calibratedStopClamp = false,
                                                 .countsLearning = true,
                                                 .learnsOnMissAlone = false,
                                                 .modeTwoClearsCounts = true,
                                                 .modeTwoSettleLimit = 10,
                                                 .modeTwoWaitStep = 10};

/// How the inner-loop gain follows the target: factor = c0 + c1 x target (µm), within 0.95..1.05,
/// times the calibrated gain, within 3.5..10.
struct GainSchedule {
  bool enabled = false;
  float c0 = 1.0f;
  float c1 = 0.0f;
  float innerLoopGain = 0.0f;
};

/// The register value of a gain: Q14, 19 bits.
uint32_t InnerLoopGainRegister(float gain);

class CEndStopClamp {
 public:
  enum Mode : int { kPassThrough = 0, kLearn = 1, kRelearn = 2 };

  struct Output {
    int32_t target;
    std::optional<uint32_t> gainRegister;  // a new inner-loop gain to write at once
  };

  explicit constexpr CEndStopClamp(const EndStopRules& rules) : rules_(&rules) {}

  /// 0 passes targets through, 1 learns, 2 re-arms both stops with wider limits and learns.
  void SetMode(int mode);
  int mode() const { return mode_; }

  void SetGainSchedule(const GainSchedule& schedule) { schedule_ = schedule; }
  /// The calibration's stops (Q8 µm); they bound every target where the rules say so.
  void SetCalibratedStops(int32_t bottom, int32_t top) {
    calibratedBottom_ = bottom;
    calibratedTop_ = top;
  }

  /// One closed-loop step: the target to use for `target` given the measured position.
  [[nodiscard]] Output Compute(int32_t target, int32_t measured);

  /// The target of the last call, before any limit: the drivers linearise about it.
  int32_t lastClampTarget() const { return lastClampTarget_; }
  int32_t bottomEndStop() const { return bottomEndStop_; }
  int32_t topEndStop() const { return topEndStop_; }
  bool bottomArmed() const { return bottomArmed_; }
  bool topArmed() const { return topArmed_; }
  uint16_t learnedCount() const { return learnedCount_; }
  uint16_t retryCount() const { return retryCount_; }
  uint16_t settleLimit() const { return settleLimit_; }
  uint16_t settleCounter() const { return settleCounter_; }
  float filterK0() const { return k0_; }
  float filterK1() const { return k1_; }
  float lastError() const { return lastError_; }
  float errorMinimum() const { return errorMin_; }
  float errorMaximum() const { return errorMax_; }
  bool settled() const { return settled_; }
  bool previousSettled() const { return previousSettled_; }

 private:
  std::optional<uint32_t> ScheduleGain(int32_t target);
  int32_t LimitToCalibratedStops(int32_t target) const;
  float WeightedMiss(float miss);
  void LearnStop(float miss);
  void Rearm();

  const EndStopRules* rules_;
  int mode_ = kPassThrough;
  GainSchedule schedule_{};
  int32_t calibratedBottom_ = 0;
  int32_t calibratedTop_ = 0;
  int32_t lastClampTarget_ = 0;

  float k0_ = 0.1367f;
  float k1_ = 0.7267f;
  bool previousSettled_ = false;
  bool settled_ = false;
  float lastError_ = 0.0f;
  uint16_t settleCounter_ = 0;
  float previousFiltered_ = 0.0f;
  int32_t previousMeasured_ = 0;
  int32_t lastOutput_ = 0;
  int32_t outputBefore_ = 0;
  float errorMin_ = 0.0f;
  float errorMax_ = 0.0f;
  uint16_t settleLimit_ = 60;
  uint16_t retryLimit_ = 0;
  uint16_t waitStep_ = 60;
  uint16_t retryCount_ = 0;
  uint16_t learnedCount_ = 0;
  bool bottomArmed_ = true;
  bool topArmed_ = true;
  int32_t topEndStop_ = 450 * 256;
  int32_t bottomEndStop_ = -100 * 256;
};

}  // namespace closed_loop
