// The focus controller's state dump: what went into the frame's decision (levels 0 and 1) and
// what came out of it (level 2). Printed when the logging mask's controller bit is set.
#include <cinttypes>

#include "q6isp/filters/PDAF/engine/PDAFController.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "vrn/core/CLogger.h"

namespace PDAF {
namespace {

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

const char* StatusName(int32_t status) {
  static constexpr const char* kNames[] = {"N/A", "NO_DATA", "TRACKING", "PENDING", "LOCKED"};
  return status >= 0 && status <= 4 ? kNames[status] : "UNKNOWN";
}

const char* MethodName(int32_t method) {
  static constexpr const char* kNames[] = {"NONE", "PDAF", "CBAF_ONESHOT", "CBAF_PEAKTRACKING"};
  return method >= 0 && method <= 3 ? kNames[method] : "UNKNOWN";
}

const char* FlashName(uint8_t state) {
  static constexpr const char* kNames[] = {"OFF", "TORCH", "PREFLASH", "STROBE"};
  return state <= 3 ? kNames[state] : "UNKNOWN";
}

/// One "name = value" line of a level.
class Dump {
 public:
  explicit Dump(unsigned channel) : channel_(channel) {}

  void Separator() const {
    CLogger::Print("PDAF:CH%u ----------------------------------------------\n", channel_);
  }
  void Text(int level, const char* name, const char* value) const {
    CLogger::Print("PDAF:CH%u [%d] %-24s = %15s\n", channel_, level, name, value);
  }
  void Int(int level, const char* name, int64_t value) const {
    CLogger::Print("PDAF:CH%u [%d] %-24s = %15" PRId64 "\n", channel_, level, name, value);
  }
  void Time(int level, const char* name, uint64_t value) const {
    CLogger::Print("PDAF:CH%u [%d] %-24s = %15llu\n", channel_, level, name,
                   static_cast<unsigned long long>(value));
  }
  void Gate(const char* name, int value, int enter, int abort) const {
    CLogger::Print("PDAF:CH%u [0] %-24s = %15d (enter:%06d, abort:%06d)\n", channel_, name, value,
                   enter, abort);
  }
  void Float(int level, const char* name, float value) const {
    CLogger::Print("PDAF:CH%u [%d] %-24s = %15.3f\n", channel_, level, name,
                   static_cast<double>(value));
  }
  void Duty(int level, bool dutyCycle, uint64_t used, uint64_t budget) const {
    CLogger::Print("PDAF:CH%u [%d] %-24s = %15s (%03zu/%03zu)\n", channel_, level, "dutyCycle",
                   YesNo(dutyCycle), static_cast<size_t>(used), static_cast<size_t>(budget));
  }

 private:
  unsigned channel_;
};

}  // namespace

void Controller::PrintState(const FrameInfo& frame, const SceneDefocus& estimate,
                            const Thresholds& limits, const Decision& decision, uint64_t time,
                            const Output& output) const {
  const Dump dump(frame.channel);
  dump.Separator();
  dump.Gate("confidence", estimate.totalConf, static_cast<int>(limits.confidenceEnter),
            static_cast<int>(limits.confidenceAbort));
  dump.Gate("validTiles", estimate.totalValid, static_cast<int>(limits.tilesEnter),
            static_cast<int>(limits.tilesAbort));
  dump.Float(0, "sensorGain", frame.sensorGain);
  dump.Text(0, "isTapToFocus", YesNo(RoiClass(estimate.roiType) == kTapClass));
  dump.Text(0, "isObjectFocus", YesNo(RoiClass(estimate.roiType) == kObjectClass));
  dump.Text(0, "fallbackInProgress", YesNo(fallbackInProgress != 0));
  dump.Text(0, "useFallback", YesNo(decision.useFallback));
  dump.Text(0, "         confidence =>", YesNo(decision.lowConf));
  dump.Text(0, "              tiles =>", YesNo(decision.lowTiles));
  dump.Text(0, "             forced =>", YesNo(forced != 0));
  dump.Text(0, "flashState", FlashName(frame.flashState));
  dump.Text(0, "flashFocusCanStart", YesNo(frame.flashFocusCanStart != 0));
  dump.Text(0, "status", StatusName(output.status));
  dump.Text(0, "method", MethodName(frame.method));

  dump.Int(1, "inFocusDuration", static_cast<int64_t>(decision.inFocusDuration));
  dump.Time(1, "inFocusStartTime", inFocusStartTime);
  dump.Time(1, "time", time);
  dump.Duty(1, decision.dutyCycle, dutyUsed, dutyBudget);
  dump.Text(1, "forcedTrigger", YesNo(output.forcedTrigger != 0));
  dump.Text(1, "focusStable", YesNo(output.focusStable != 0));
  dump.Int(1, "focusPos", output.focusPos);
  dump.Int(1, "focusPosGoal", output.focusPosGoal);
  dump.Text(1, "status", StatusName(output.status));
  if (focusingMode != PDAFCommandFocusNow::LOCK_WHEN_DONE) {
    dump.Text(1, "focusingMode", "CONTINUOUS");
    return;
  }
  dump.Text(1, "focusingMode", "LOCK_WHEN_DONE");
  dump.Int(1, "lockTimeLimit", timeLimit);
  dump.Time(1, "lockRequestTime", lockRequestTime);
  CLogger::Print("PDAF:CH%u [1] %-24s = %15d (goal:%06d)\n", unsigned{frame.channel},
                 "lockScanRemaining", lockScanRemaining, lockScanGoal);
  dump.Text(1, "lockYieldToFallback", YesNo(lockYieldToFallback != 0));
  dump.Text(1, "lockDidYieldToFallback", YesNo(lockDidYieldToFallback != 0));
  dump.Text(1, "lockCompleted", YesNo(lockCompleted != 0));
}

void Controller::PrintDecision(const FrameInfo& frame, const Decision& decision, uint64_t time,
                               const Output& output) const {
  const Dump dump(frame.channel);
  if (focusingMode == PDAFCommandFocusNow::LOCK_WHEN_DONE) {
    dump.Text(2, "lockYieldToFallback", YesNo(lockYieldToFallback != 0));
    dump.Text(2, "lockCompleted", YesNo(lockCompleted != 0));
    dump.Text(2, "lockTimeout", YesNo(time - lockRequestTime > timeLimit));
  }
  dump.Text(2, "bypass", YesNo(focusMethods[0] != static_cast<int32_t>(FocusMethod::PDAF)));
  dump.Int(2, "inFocusDuration", static_cast<int64_t>(decision.inFocusDuration));
  dump.Time(2, "inFocusStartTime", inFocusStartTime);
  dump.Time(2, "time", time);
  dump.Duty(2, decision.dutyCycle, dutyUsed, dutyBudget);
  dump.Text(2, "forcedTrigger", YesNo(output.forcedTrigger != 0));
  dump.Text(2, "available", YesNo(output.available != 0));
  dump.Text(2, "focusStable", YesNo(output.focusStable != 0));
  dump.Int(2, "focusPos", output.focusPos);
  dump.Text(2, "status", StatusName(output.status));
  dump.Separator();
}

}  // namespace PDAF
