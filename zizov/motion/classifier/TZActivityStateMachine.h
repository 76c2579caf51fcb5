// The activity state machine: turns the classifier's per-window class events into activity and
// vehicle states. Two instances run side by side; only the second is given the vehicle events.
//
// States: 0 static, 1 unknown, 2 walking, 3 running, 4 cycling, 5 to 9 in a vehicle (6 mounted on
// the arm, 7 confirmed by a long time at vehicle speed, 8 and 9 hinted). Events: 1 none, 2 walk,
// 3 run, 4 static, 5 vehicle, 6 cycling-speed static, 7 to 13 the vehicle and drive-end events.
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/events/TZStateMachine.h"

namespace tz {

class TZActivityStateMachine {
 public:
  /// Machine id 8: transitions are not logged.
  static constexpr uint8_t kId = 8;
  /// Windows over which the running likelihood sums are kept.
  static constexpr float kSumWindows = 24;

  TZActivityStateMachine();

  /// `windows`: windows in state 2 before it may fall back to 1; `epochs`: windows in a vehicle
  /// state after which a static window ends the drive.
  void start(uint32_t windows, uint32_t epochs);
  void post(uint8_t event) { (void)machine_.post(event); }
  void setInput(const TZActivityInput& input) { input_ = input; }
  /// Adds the newest likelihoods (semi-stationary, driving-arm, driving-stowed) and takes out
  /// those that left the 24-window ring (null while fewer than 24 are held).
  void accumulate(const float (&added)[3], const float* leaving);
  /// One more window: the epoch counter grows.
  void countWindow() { ++epochs_; }

  uint8_t state() const { return machine_.state(); }
  bool vehicle() const { return state() >= 5 && state() <= 9; }
  float sum(int i) const { return sums_[i]; }
  const TZActivityInput& input() const { return input_; }
  /// The record that the classifier combines: code by state, kind, flags and sums.
  TZMachineOutput output() const;

 private:
  using M = TZStateMachine;
  static TZActivityStateMachine& Of(M& m) { return m.owner<TZActivityStateMachine>(); }
  static bool Always(M&, const void*) { return true; }
  static bool Steps(M& m, const void*) { return Of(m).input_.step_delta > 0; }
  static bool FirstFlagClear(M& m, const void*) { return Of(m).input_.flags[0] == 0; }
  static bool StepsFirstClear(M& m, const void* a) { return Steps(m, a) && FirstFlagClear(m, a); }
  static bool VehicleLikely(M& m, const void*);
  static bool WindowsDone(M& m, const void*);
  static bool LongDrive(M& m, const void*);
  static bool FirstClearLongDrive(M& m, const void* a) {
    return FirstFlagClear(m, a) && LongDrive(m, a);
  }
  static bool DriveEnded(M& m, const void*);
  static int Ec(M& m, const void*);
  static int EcO1(M& m, const void*);
  static int EcO3(M& m, const void*);
  static int O1(M& m, const void*);
  static int O3(M& m, const void*);
  static int Wc(M& m, const void*);
  static int WcO1(M& m, const void*);
  static int Wi(M& m, const void*);
  static const M::Row kRows[];

  TZStateMachine machine_;
  float sums_[3]{};
  TZActivityInput input_{};
  uint32_t windows_ = 0;
  uint32_t epochs_ = 0;
  uint32_t window_limit_ = 20;
  uint32_t epoch_limit_ = 117;
};

}  // namespace tz
