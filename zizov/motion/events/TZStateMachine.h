// A state machine driven by a constant transition table. An event is offered to the rows in
// table order; the first row that leaves the current state on that event and whose guard agrees
// is taken: the state becomes the row's target and the row's action runs.
//
//   constexpr TZStateMachine::Row kRows[] = {
//       {.from = kIdle, .event = kStart, .to = kRunning, .action = &Begin},
//   };
//   TZStateMachine machine(kRows, kIdle, 3, this);
//   machine.post(kStart, &sample);
#pragma once

#include <cstdint>
#include <span>

namespace tz {

class TZStateMachine {
 public:
  using Guard = bool (*)(TZStateMachine& machine, const void* argument);
  using Action = int (*)(TZStateMachine& machine, const void* argument);

  struct Row {
    uint8_t from;
    uint8_t event;
    uint8_t to;
    Guard guard = Always;
    Action action = nullptr;
  };

  /// Machines with an id below this log their transitions.
  static constexpr uint8_t kLoggedIds = 8;

  static bool Always(TZStateMachine&, const void*) { return true; }

  constexpr TZStateMachine(std::span<const Row> rows, uint8_t initial, uint8_t id, void* owner)
      : rows_(rows), state_(initial), id_(id), owner_(owner) {}

  /// The taken row's action result; 0 when no row was taken or the row has no action.
  int post(uint8_t event, const void* argument = nullptr);

  uint8_t state() const { return state_; }
  uint8_t id() const { return id_; }
  template <typename T>
  T& owner() const {
    return *static_cast<T*>(owner_);
  }

 private:
  std::span<const Row> rows_;
  uint8_t state_;
  uint8_t id_;
  void* owner_;
};

}  // namespace tz
