// The motion-level state machine: follows the gravity-aligned accelerometer statistics of each
// window (0 unknown, 1 still, 2 quiet, 3 moving) and, while moving, tracks a steady device tilt
// such as a handset held in a mount. Its transitions are logged.
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/classifier/TZClassifierWindow.h"
#include "zizov/motion/events/TZStateMachine.h"

namespace tz {

class TZMotionLevelMachine {
 public:
  /// Below TZStateMachine::kLoggedIds: transitions are logged.
  static constexpr uint8_t kId = 1;

  TZMotionLevelMachine();

  /// Event 1.
  void start();
  /// The window's events. `speed_over`: a baseband speed under 1.5 s old exceeds the threshold.
  void step(TZClassifierWindow& window, bool speed_over, bool forced_motion);
  /// Steady-tilt tracking after the window's events; `in_vehicle` from the second activity machine.
  void trackTilt(TZClassifierWindow& window, bool in_vehicle, uint64_t newest_time);

  uint8_t state() const { return machine_.state(); }
  uint32_t code() const;
  /// The record layout of every machine output; `newest_time` of the newest sample.
  TZMachineOutput output(uint64_t newest_time) const;
  bool steadyTilt() const { return steady_ != 0; }

 private:
  using M = TZStateMachine;
  static TZMotionLevelMachine& Of(M& m) { return m.owner<TZMotionLevelMachine>(); }
  static bool Always(M&, const void*) { return true; }
  static bool Still(M& m, const void*);
  static bool Level(M& m, const void*);
  static int Clear(M& m, const void*);
  static int ClearAlignment(M& m, const void*);
  static int KeepTilt(M& m, const void*);
  static int RememberTilt(M& m, const void*);
  static int CountStill(M& m, const void*);
  static int CountStillRealign(M& m, const void*);
  static int RealignIfQuiet(M& m, const void*);
  static const M::Row kRows[];

  void DropReference();
  void SetFlag(uint64_t newest_time);
  void ClearFlag();

  TZStateMachine machine_;
  TZClassifierWindow* window_ = nullptr;  ///< During step() only.
  uint32_t windows_ = 0;
  uint32_t still_windows_ = 0;
  // Steady tilt.
  int32_t steady_ = 0;
  uint64_t steady_start_ = ~uint64_t{0};
  uint32_t steady_count_ = 0;
  uint32_t drift_ = 0;
  float reference_ = -1;
  float previous_tilt_ = -1;
  uint32_t run_ = 0;
  float run_first_ = 0;
  float spread_ = 0;
  uint32_t flagged_windows_ = 0;
};

}  // namespace tz
