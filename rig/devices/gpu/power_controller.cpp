/*
 * Turns firmware writes to the performance-state register into delayed state changes and books
 * virtual time per state. Enter closes the old state's interval, while time_in adds the one still
 * open.
 */
#include "rig/devices/gpu/power_controller.h"

#include <chrono>

#include "gpufw/wire/board.h"
#include "gpufw/wire/registers.h"

namespace rig {
namespace {
namespace power_regs = gpufw::wire::power_regs;
constexpr uint64_t kPerfState = power_regs::kState;
constexpr uint32_t kChanging = power_regs::kChangeRequest.mask(),
                   kStateMask = power_regs::kStateValue.mask();
}  // namespace

PowerController::PowerController(Board& board)
    : Storage(gpufw::wire::board::kPowerRegistersSize), board_(board), since_(board.now()) {}

Duration PowerController::time_in(uint32_t state) const {
  Duration total = time_.at(state);
  if (state == state_) total += board_.now() - since_;
  return total;
}

// Microseconds times MHz gives cycles directly: 20 µs at 1000 MHz adds 20000.
uint64_t PowerController::cycles() const {
  long double total = 0;
  for (uint32_t state = 0; state < kStates; ++state)
    total += std::chrono::duration<long double, std::micro>(time_in(state)).count() * mhz_[state];
  return static_cast<uint64_t>(total);
}

void PowerController::Enter(uint32_t state) {
  // The elapsed time belongs to the state being left, so it is booked before since_ and state_
  // move on.
  time_[state_] += board_.now() - since_;
  since_ = board_.now();
  state_ = state;
  entered_.push_back(state);
  if (state == 0 && off_) off_();
}

void PowerController::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset != kPerfState) {
    Storage::Write(offset, size, value);
    return;
  }
  const auto wanted = static_cast<uint32_t>(value) & kStateMask;
  ++changes_;
  // Until the delayed call runs, the register shows the old state with the changing bit set.
  Poke32(kPerfState, state_ | kChanging);
  board_.After(kChangeTime, [this, wanted] {
    Enter(wanted);
    Poke32(kPerfState, wanted);
  });
}

}  // namespace rig
