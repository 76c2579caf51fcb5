// The compliance mode: a fixed four-frame sequence on one bank with prescribed exposure and
// period timing, played from the internal frame-sync timer, optionally once. Modes 0-39 fall in
// four groups; times are milliseconds, ticks 25,000 a millisecond (the template's multiplier 48),
// or in group D, with multiplier 47, a millisecond over 3.9166666666666665e-5.
#include "base/arithmetic.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_builtin_frames.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"

namespace q6isp::tof {
namespace {

// Turns a mode number into four frames, 100 to 103, and a pair of timer periods. PlanOf gives the
// values in milliseconds, and TofStartComplianceMode converts them to ticks, patches copies of the
// template frame, creates the sequence and starts the internal frame sync. compliance_ is reloaded
// first, so nothing of an earlier mode remains, and afterwards holds what the one-shot check
// during playback compares against.
constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_compliance";

constexpr uint32_t kModes = 40;
constexpr uint32_t kFirstFrame = 100;
constexpr uint32_t kTicksPerMs = 25000;
constexpr double kGroupDMsPerTick = 3.9166666666666665e-5;
constexpr uint8_t kGroupDMultiplier = 47;
constexpr uint16_t kGroupDIntensity = 170;
constexpr int32_t kTemplateIntensity = -1;

/// One compliance mode's four frames, intensities, timer periods and one-shot end.
struct CompliancePlan {
  uint32_t tp[4];
  uint32_t te[4];
  int32_t intensity[4];  ///< -1: the template's.
  uint32_t firstPeriodMs;
  uint32_t periodMs;
  uint16_t oneShotLast;
  bool groupD;
};

// The remainder by 3 picks the exposure: mode 4 gives 10 ms. Groups differ in the value for
// remainder 2, which the caller supplies.
uint32_t ExposureOf(uint32_t mode, uint32_t third) {
  constexpr uint32_t kByRemainder[3] = {1, 10, 50};
  return mode % 3 == 2 ? third : kByRemainder[mode % 3];
}

// In each group the four tp values add up to less than periodMs: by 1 ms below mode 12, by 10 ms
// in the modes with alternating intensity, and by 5 ms elsewhere.
CompliancePlan PlanOf(uint32_t mode) {
  constexpr int32_t T = kTemplateIntensity;
  // Mode 1 has x = 10: periods 6, 15, 6, 14 and exposures 1, 10, 1, 10, with timers of 39 and then
  // 42 ms.
  if (mode < 12) {
    const uint32_t x = ExposureOf(mode, 50);
    return {{6, x + 5, 6, x + 4}, {1, x, 1, x}, {T, T, T, T}, x + 29, 2 * x + 22, 101, false};
  }
  if (mode < 24 && mode % 3 != 2) {
    const uint32_t x = ExposureOf(mode, 0);
    const uint32_t p = 100 + x;
    return {{p, p, 95 + x, p}, {x, x, x, x}, {T, T, T, T}, 5 * p, 4 * p, 100, false};
  }
  // Modes 14, 17, 20 and 23. The zeros are real intensities, which is why "the template's" is
  // marked by -1.
  if (mode < 24) {
    return {{120, 80, 110, 80}, {100, 70, 100, 70}, {141, 0, 141, 0}, 560, 400, 100, false};
  }
  const int32_t I = kGroupDIntensity;
  // Mode 26 has x = 100 and p = 110: periods 110, 110, 105, 110, with timers of 550 and then 440
  // ms.
  if (mode < 36) {
    const uint32_t x = ExposureOf(mode, 100);
    const uint32_t p = x + 10;
    return {{p, p, x + 5, p}, {x, x, x, x}, {I, I, I, I}, 5 * p, 4 * p, 100, true};
  }
  return {{17, 17, 12, 17}, {7, 7, 7, 7}, {I, I, I, I}, 85, 68, 100, true};
}

uint32_t TicksOf(uint32_t ms, bool groupD) {
  if (!groupD) return ms * kTicksPerMs;
  return base::SaturateCast<uint32_t>(static_cast<double>(ms) / kGroupDMsPerTick);
}

}  // namespace

uint32_t CTofSequencer::TofStartComplianceMode(uint32_t mode, bool oneShot) {
  // Above mode 39 no frames exist: a sequence set of nothing cannot play.
  if (mode >= kModes) {
    TOF_ERROR("%s: compliance mode %u refused\n", host_->Name(), mode);
    return 1;
  }
  // The template's mode is -1, which keeps OneShotCheck idle until the new mode is stored after
  // the sequence is created.
  compliance_ = ComplianceTemplate();
  // Up to mode 35 three neighbouring modes share a bank, so mode 16 runs on bank 1; modes 36 to 39
  // use banks 0 to 3 in turn.
  const auto bank = static_cast<uint8_t>(mode < 36 ? (mode / 3) % kTofBanks : mode % kTofBanks);
  compliance_.params = BankParams(bank);
  compliance_.oneShot = oneShot ? 1 : 0;
  compliance_.currentTimer = &compliance_.timers[0];
  const CompliancePlan plan = PlanOf(mode);
  for (uint32_t k = 0; k < kTofBanks; ++k) {
    // A fresh copy for each frame keeps one frame's patches out of the next.
    sCIspTofFrameConfig frame = compliance_.frame;
    if (plan.groupD) {
      ModulationEntrySet(frame.globalConfig.priModulation, 0, kGroupDMultiplier,
                         ModulationRepetitions(frame.globalConfig.priModulation, 0));
    }
    frame.bankConfig.TP = TicksOf(plan.tp[k], plan.groupD);
    frame.bankConfig.TE = TicksOf(plan.te[k], plan.groupD);
    if (plan.intensity[k] >= 0) {
      LaserIntensitySet(frame.globalConfig, static_cast<uint16_t>(plan.intensity[k]));
    }
    (void)TofFrameSeqAddFrame(&compliance_.params, &frame, kFirstFrame + k, false);
  }
  compliance_.sequences = {};
  compliance_.sequences.N = 1;
  compliance_.sequences.TBC = kTofBanks;
  compliance_.sequences.sequences[0] = {kFirstFrame, kFirstFrame + kTofBanks - 1, 1};
  // The first timer leads to the second, which links to itself, so the first period applies once
  // and the other repeats. The links point into compliance_ itself; a copy of the block would
  // still refer to the original's timers.
  compliance_.timers[0] = {&compliance_.timers[1], plan.firstPeriodMs};
  compliance_.timers[1] = {&compliance_.timers[1], plan.periodMs};
  compliance_.oneShotLastFrame = plan.oneShotLast;
  (void)TofFrameSeqCreateSequence(&compliance_.sequences);
  compliance_.mode = static_cast<int32_t>(mode);
  if (host_->TofSensor() != nullptr) {
    if (traits_.statePllMultiplier) {
      TofSetInternalFSync(1);
    } else {
      TofEnableInternalFSync(true);
    }
  }
  return 0;
}

}  // namespace q6isp::tof
