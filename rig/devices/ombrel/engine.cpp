/*
 * Puts the engine's timer, frequency register, estimator, power domains and core reset word on the
 * board's bus, around the task manager that runs the work. The time code is computed from the
 * board's clock at each read and also stamps the task manager's debug events. A domain write
 * reaches DomainChanged through the power manager's callback, and if an engine domain is then off,
 * the task manager and the estimator lose their state.
 */
#include "rig/devices/ombrel/engine.h"

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace rig::ombrel {
namespace {

namespace wire = ::ombrel::wire;

/// Domain 0 is not the engine's; 1 to 4 hold its registers.
constexpr size_t kFirstEngineDomain = 1;
// Rounds down to a 4 KiB block: a register at an address ending in 0x5678 would lie 0x678 into its
// block.
constexpr uint64_t kFrequencyBlock = wire::kTimerFrequency & ~uint64_t{0xFFF};
constexpr uint32_t kCoreInReset = 1u << 2;
/// The engines of this identity code keep a list's kernel between its TDs when told to.
constexpr uint32_t kKeepingIdentityCode = 0x0B;

// The code is the upper half of the word: 0x000B2007 gives 0x0B and keeps kernels, 0x000C103D
// gives 0x0C and does not.
bool KeepsKernels(uint32_t identity) { return identity >> 16 == kKeepingIdentityCode; }

}  // namespace

PowerManager::PowerManager(Board& board, uint64_t base,
                           std::function<void(size_t domain, bool on)> changed)
    : changed_(std::move(changed)) {
  on_.fill(true);
  board.bus().AddDevice("engine power manager", base, kDomains * wire::kDomainStride, *this);
}

uint64_t PowerManager::Read(uint64_t offset, unsigned) {
  const size_t domain = offset / wire::kDomainStride;
  if (offset % wire::kDomainStride != 0) return 0;
  // The low byte shows the domain's state; the request bits above it read back as written.
  constexpr uint32_t kRequestBits = wire::kDomainOn & ~wire::kDomainStateMask;
  return kRequestBits | (on_[domain] ? wire::kDomainStateOn : wire::kDomainStateOff);
}

void PowerManager::Write(uint64_t offset, unsigned, uint64_t value) {
  const size_t domain = offset / wire::kDomainStride;
  if (offset % wire::kDomainStride != 0) return;
  const bool on = value == wire::kDomainOn;
  if (!on && value != wire::kDomainOff) return;
  if (on_[domain] == on) return;
  // Stored before the callback, because DomainChanged asks powered(), which reads this state.
  // Writing the state a domain already has neither counts as a switch nor calls back.
  on_[domain] = on;
  ++switches_[domain];
  changed_(domain, on);
}

Engine::Engine(Board& board, Storage& host_interface, uint64_t pmu_base, uint32_t identity)
    : board_(board),
      timer_(*this),
      frequency_(0x1000),
      estimator_(wire::kEstimatorSize),
      task_manager_(
          board, wire::kTaskManagerBase, [this] { return TimeCode(); }, KeepsKernels(identity)),
      power_manager_(board, pmu_base, [this](size_t, bool) { DomainChanged(); }),
      core_reset_(task_manager_) {
  host_interface.Poke32(wire::kIdentity, identity);
  board.bus().AddDevice("engine timer", wire::kTimeCodeLow, 8, timer_);
  board.bus().AddDevice("engine timer frequency", kFrequencyBlock, 0x1000, frequency_);
  frequency_.Poke32(wire::kTimerFrequency - kFrequencyBlock, kTicksPerMicrosecond);
  board.bus().AddDevice("engine power estimator", wire::kEstimatorBase, wire::kEstimatorSize,
                        estimator_);
  board.bus().AddDevice("engine core reset", wire::kEngineCoreBase + wire::kCoreReset,
                        sizeof(uint32_t), core_reset_);
}

void Engine::CoreReset::Write(uint64_t, unsigned, uint64_t value) {
  const bool reset = (value & kCoreInReset) != 0;
  // Only the bit's change from 0 to 1 resets the core: writing 4 twice resets once, and 4, 0, 4
  // resets twice.
  if (reset && (word_ & kCoreInReset) == 0) task_manager_.ResetCore();
  word_ = static_cast<uint32_t>(value);
}

namespace {
uint64_t TicksSinceStart(const Board& board) {
  // Multiplying before dividing keeps parts of a microsecond: 500 ns give 500 * 6 / 1000 = 3
  // ticks.
  return static_cast<uint64_t>(board.now().count()) * Engine::kTicksPerMicrosecond / 1000;
}
}  // namespace

uint64_t Engine::TimeCode() const { return time_code_base_ + TicksSinceStart(board_); }

// The subtraction may wrap, which is harmless in unsigned arithmetic: at 1000 ticks, code 10 gives
// a base of 2^64 - 990, and adding 1000 shows 10 again.
void Engine::SetTimeCode(uint64_t code) { time_code_base_ = code - TicksSinceStart(board_); }

void Engine::SetFrequencyRegister(uint32_t ticks_per_microsecond) {
  frequency_.Poke32(wire::kTimerFrequency - kFrequencyBlock, ticks_per_microsecond);
}

bool Engine::powered() const {
  for (size_t domain = kFirstEngineDomain; domain < PowerManager::kDomains; ++domain) {
    if (!power_manager_.on(domain)) return false;
  }
  return true;
}

void Engine::DomainChanged() {
  if (powered()) return;
  task_manager_.LosePower();
  estimator_.Wipe();
}

uint64_t Engine::TimerBlock::Read(uint64_t offset, unsigned) {
  const uint64_t code = engine_.TimeCode();
  return offset == 0 ? static_cast<uint32_t>(code) : static_cast<uint32_t>(code >> 32);
}

}  // namespace rig::ombrel
