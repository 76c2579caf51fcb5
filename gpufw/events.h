// The channels between the firmware's threads: one event word a thread, the four locks, the
// recovery flag and the background side's power state.
//
// Threads, interrupt handlers, the "gfx_ints" handler and timer callbacks never call into another
// thread's work: they post bits to its word, and its owner runs the handlers that its table names.
// The interrupt lock comes before the sampling lock, and that before the counter lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "kernel/core/lock.h"

struct _mrl_thread;

namespace gpufw {

/// A thread's pending events. Posters OR bits in; the owner takes them all at once.
class orvEventWord {
 public:
  /// Any context. Wakes the owner if it is parked on the word.
  void Post(uint32_t bits);
  /// The owner's: all pending bits, leaving none.
  uint32_t Take() { return bits_.exchange(0); }
  /// Reads without consuming.
  uint32_t Peek() const { return bits_.load(); }
  /// The three resets of the power and background sides, and start-up.
  void Clear() { bits_.store(0); }
  const void* address() const { return &bits_; }

 private:
  std::atomic<uint32_t> bits_ = 0;
};

/// A constant row of a thread's dispatch table. The handler may clear bits of `pending` to keep
/// later rows from running.
struct orvEventRow {
  uint64_t mask;
  void (*handler)(uint32_t argument, uint32_t* pending);
  uint64_t argument;
};

/// Parks on `word` until it has bits, then runs the rows whose mask they meet, in table order, at
/// most `limit` rows. `before` runs on every wake ahead of the table and may drop bits; `after`
/// once the table is done. Never returns.
[[noreturn]] void orvThreadLoop(orvEventWord& word, std::span<const orvEventRow> table,
                                void (*before)(uint32_t* pending) = nullptr,
                                void (*after)() = nullptr);

/// Lets `thread` finish its pending work and park again before the caller goes on.
void orvBoostAndWaitIdle(_mrl_thread* thread);

namespace background_event {
inline constexpr uint32_t kKick0 = 0x1, kKick1 = 0x2, kKick2 = 0x4, kAllKicks = 0x7;
inline constexpr uint32_t kReset = 0x10;
inline constexpr uint32_t kQuiesce = 0x10000000;
inline constexpr uint32_t kPowerDownCheck = 0x20000000;
inline constexpr uint32_t kProgressCheck = 0x40000000;
inline constexpr uint32_t kMapRequests = 0x80000000;
/// The bits of work that keep the GPU from idling.
inline constexpr uint32_t kBusy = 0x17;
}  // namespace background_event

/// Events of "kvr_power", by number.
namespace power_event {
inline constexpr uint32_t kInitialise = 0, kPowerDownNow = 2, kPowerDownWhenIdle = 3,
                          kReportPoweredDown = 4, kCancelHoldRelease = 5, kTick = 6, kOffDelay = 7,
                          kDither = 8, kHoldRelease = 9, kReset = 10, kHost12 = 12, kHost13 = 13;
constexpr uint32_t Bit(uint32_t event) { return uint32_t{1} << event; }
}  // namespace power_event

namespace interrupt_event {
inline constexpr uint32_t kBufferAnswer = 0x1, kResume = 0x8;
}

namespace recovery_event {
inline constexpr uint32_t kFault = 0x1, kRequest = 0x2;
}

/// The five firmware threads' words and handles.
struct Threads {
  orvEventWord background, recovery, interrupt, power, sampler;
  _mrl_thread* background_thread = nullptr;
  _mrl_thread* recovery_thread = nullptr;
  _mrl_thread* interrupt_thread = nullptr;
  _mrl_thread* power_thread = nullptr;
  _mrl_thread* sampler_thread = nullptr;
};
extern constinit Threads orvThreads;

struct Locks {
  mrl_lock interrupt;
  mrl_recursive_lock sampling;  ///< Nests: a sample may be taken under a caller's hold.
  mrl_lock ring;                ///< Trace, event and statistics rings.
  mrl_lock counter;             ///< Arbitration and work counters.
};
extern constinit Locks orvLocks;

/// Non-zero once a fatal fault was found or the host started a recovery: every wait gives up.
extern constinit std::atomic<uint32_t> orvRecoveryFlag;
inline bool RecoveryPending() { return orvRecoveryFlag.load() != 0; }

/// The activity state of the background side: 4 down, 2 up, bit 3 quiescing, 16 power-down asked.
namespace background_power {
inline constexpr uint32_t kUp = 2, kDown = 4, kQuiescing = 8, kPowerDownRequested = 16;
}
extern constinit std::atomic<uint32_t> orvBackgroundPower;
/// Of the interrupt side; 4 after start-up.
extern constinit std::atomic<uint32_t> orvInterruptMode;

}  // namespace gpufw
