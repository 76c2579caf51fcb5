// The cadence state machine: follows the cadence analyser's windows and tells, in its state and
// the reason for its last move, whether a periodic gait is being counted. It only leaves its
// initial state once the analyser switched to its short (64-sample) window.
//
// States: 0 idle (long window), 1 waiting for a gait, 2 gait paused, 3 counting. Events: 0 the
// window became short, 1 it became long again, 2 one analysed window (a TZCadenceEvent).
#pragma once

#include <cstdint>

#include "zizov/motion/events/TZStateMachine.h"

namespace tz {

/// The value of event 2: what the analyser found in one window.
struct TZCadenceEvent {
  int32_t steps = 0;       ///< Whole steps counted in the window.
  int32_t candidates = 0;  ///< Steps held unconfirmed.
  float low_band = 0;      ///< The newest low-band power.
  uint8_t still = 0;       ///< The 25 Hz axes were nearly constant.
};

/// What a change of the analyser's activity type asks of the machine.
struct TZCadenceSetting {
  bool applied = false;  ///< The machine restarts...
  int8_t event = -1;     ///< ...then receives this event, when the window length changed.
};

class TZCadenceStateMachine {
 public:
  /// Machine id 8: transitions are not logged.
  static constexpr uint8_t kId = 8;
  static constexpr uint8_t kToShortWindow = 0, kToLongWindow = 1, kWindowAnalysed = 2;

  TZCadenceStateMachine();
  /// The engine points back at its owner.
  TZCadenceStateMachine(const TZCadenceStateMachine&) = delete;
  TZCadenceStateMachine& operator=(const TZCadenceStateMachine&) = delete;

  /// Back to state 0 with no windows counted; the reason byte stays.
  void restart();
  /// Applies a change of the analyser's activity type.
  void apply(const TZCadenceSetting& setting);
  /// Event 0 or 1.
  void post(uint8_t event) { (void)machine_.post(event); }
  /// Event 2.
  void post(const TZCadenceEvent& window);

  uint8_t state() const { return machine_.state(); }
  uint8_t reason() const { return reason_; }
  /// Consecutive windows without a step.
  uint32_t quietWindows() const { return quiet_; }
  /// The motion-state-code event: the state in the low byte, the reason in the high one.
  uint16_t code() const { return static_cast<uint16_t>(state() | reason_ << 8); }

 private:
  using M = TZStateMachine;
  static TZCadenceStateMachine& Of(M& m) { return m.owner<TZCadenceStateMachine>(); }
  static const TZCadenceEvent& Value(const void* a) {
    return *static_cast<const TZCadenceEvent*>(a);
  }
  static bool Still(M&, const void* a);
  static bool Gait(M&, const void* a);
  static bool StrongCandidates(M&, const void* a);
  static bool Stepping(M&, const void* a);
  static bool QuietLowBand(M&, const void* a);
  static bool LongQuiet(M& m, const void* a);
  static bool NoSteps(M&, const void* a);
  template <uint8_t kReason>
  static int Reason(M& m, const void*);
  template <uint8_t kReason>
  static int ReasonClear(M& m, const void*);
  static const M::Row kRows[];

  TZStateMachine machine_;
  uint8_t reason_ = 0;
  uint32_t quiet_ = 0;
};

}  // namespace tz
