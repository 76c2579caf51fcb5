// The slot through which the monitor and the rig take turns.
//
// The monitor owns it until it raises `request_number`; the rig then owns it until it sets
// `answer_number` to the same value. Either side that stops polling says so in its `asleep` word,
// and the other then rings its pipe.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "rig/cores/emulator/monitor_layout.h"

namespace rig::emulator {

enum class Cause : uint32_t {
  kReady = CAUSE_READY,
  kTrap = CAUSE_TRAP,
  kHeartbeat = CAUSE_HEARTBEAT,
  kMonitorFault = CAUSE_MONITOR_FAULT,
};

enum class Command : uint32_t {
  kResume = COMMAND_RESUME,                 ///< Go on at `pc` with `x`.
  kReset = COMMAND_RESET,                   ///< The same, from the processor's power-on state.
  kTranslate = COMMAND_TRANSLATE,           ///< Translate `argument` and ask again.
  kFlushTlb = COMMAND_FLUSH_TLB,            ///< Forget all translations and ask again.
  kLastException = COMMAND_LAST_EXCEPTION,  ///< Fill in `last_exception` and ask again.
};

/// Bits of `Slot::pending`, placed as HCR_EL2 has them.
inline constexpr uint32_t kFiqPending = 1u << 6;
inline constexpr uint32_t kIrqPending = 1u << 7;

/// An exception that the image took itself.
struct ImageException {
  uint64_t syndrome;       ///< ESR_EL1
  uint64_t pc;             ///< ELR_EL1
  uint64_t fault_address;  ///< FAR_EL1
};

struct Slot {
  std::atomic<uint32_t> request_number;
  Cause cause;
  uint64_t syndrome;       ///< ESR_EL2
  uint64_t pc;             ///< ELR_EL2
  uint64_t fault_address;  ///< FAR_EL2
  uint64_t fault_page;     ///< HPFAR_EL2
  std::atomic<uint32_t> answer_number;
  Command command;
  uint32_t pending;
  uint32_t poll_budget;  ///< Turns of the monitor's polling loop before it sleeps.
  uint64_t argument;
  std::array<uint64_t, 31> x;
  alignas(64) std::atomic<uint32_t> rig_asleep;
  std::atomic<uint32_t> monitor_asleep;
  uint64_t processor_id;     ///< The MIDR_EL1 that the image reads.
  uint64_t heartbeat_ticks;  ///< Period of the heartbeat on QEMU's own counter; 0 for none.
  ImageException last_exception;
};
static_assert(offsetof(Slot, request_number) == SLOT_REQUEST_NUMBER);
static_assert(offsetof(Slot, cause) == SLOT_CAUSE);
static_assert(offsetof(Slot, syndrome) == SLOT_SYNDROME);
static_assert(offsetof(Slot, fault_address) == SLOT_FAULT_ADDRESS);
static_assert(offsetof(Slot, answer_number) == SLOT_ANSWER_NUMBER);
static_assert(offsetof(Slot, command) == SLOT_COMMAND);
static_assert(offsetof(Slot, pending) == SLOT_PENDING);
static_assert(offsetof(Slot, poll_budget) == SLOT_POLL_BUDGET);
static_assert(offsetof(Slot, argument) == SLOT_ARGUMENT);
static_assert(offsetof(Slot, x) == SLOT_REGISTERS);
static_assert(offsetof(Slot, rig_asleep) == SLOT_RIG_ASLEEP);
static_assert(offsetof(Slot, monitor_asleep) == SLOT_MONITOR_ASLEEP);
static_assert(offsetof(Slot, processor_id) == SLOT_PROCESSOR_ID);
static_assert(offsetof(Slot, heartbeat_ticks) == SLOT_HEARTBEAT_TICKS);
static_assert(offsetof(Slot, last_exception) == SLOT_LAST_EXCEPTION);
static_assert(sizeof(Slot) <= SLOT_SCRATCH);

}  // namespace rig::emulator
