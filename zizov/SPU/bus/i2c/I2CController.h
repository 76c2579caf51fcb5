// An interrupt-driven driver of one I2C master. Clients queue transactions, written as lists of
// command words, into 16 slots; one transaction runs on the hardware at a time, and each run (all
// words up to its last stop) goes into the command FIFO at once and ends on one interrupt.
// Completions, scheduling after them and time-outs run on the shared "i2c_worker" run loop.
//
// The lock guards the slots, the ready and free sets and `busy_`; the interrupt handler only reads
// registers, saves what it saw in the running slot and signals.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/device.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/service/ResidencyChannel.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/wire/status.h"

/// The hardware of one master: its register block, power domain, interrupt and control value.
struct I2CMasterHardware {
  mrl_register_window registers;
  uint32_t power_domain;
  mrl_interrupt_id interrupt;
  uint32_t base_control;
};

/// A list of command words: see `i2c_command`.
struct I2CCommandList {
  const uint32_t* words;
  uint64_t count;
};

namespace i2c_status {
inline constexpr auto kNoFreeSlot = static_cast<spu::Status>(0xE00002DA);
inline constexpr auto kControllerError = static_cast<spu::Status>(0xE00002E9);
inline constexpr auto kAborted = static_cast<spu::Status>(0xE00002EB);
}  // namespace i2c_status

class I2CController {
 public:
  static constexpr uint32_t kSlots = 16;
  static constexpr uint32_t kAnySlot = 255;
  static constexpr uint32_t kMaxRead = 64;

  explicit I2CController(I2CMasterHardware& hardware) : hardware_(hardware) {}

  /// Flags bit 0: a time-out stops the processor.
  void start(uint32_t flags);
  const mrl_device* hardware() const { return &hardware_.registers; }

  /// The first controller started on `hardware`, or null.
  static I2CController* registeredFor(const mrl_device* hardware);

  [[nodiscard]] spu::Status reserveSlot(uint32_t& slot);
  void freeSlot(uint32_t slot);
  /// Runs the list on `slot` (or on a slot of its own for kAnySlot) and waits for its end.
  [[nodiscard]] spu::Status execute(uint32_t slot, I2CCommandList list, std::span<uint8_t> read);

 private:
  enum class SlotState : uint32_t {
    kFree = 0,
    kCancelled = 1,
    kReserved = 2,
    kReady = 5,
    kRunning = 6
  };

  struct Slot {
    const I2CCommandList* list;
    SlotState state;
    uint8_t cancel;
    uint8_t timed_out;
    uint8_t continuing;
    uint8_t read_count_mode;
    base::Micros completion_time;
    uint8_t* read_buffer;
    uint8_t read_length;  ///< Bytes the whole transaction reads, at most the buffer's size.
    uint8_t run_first;
    uint8_t run_next;
    uint8_t run_words;
    uint8_t read_offset;
    uint8_t run_read_bytes;
    uint8_t run_bus_bytes;
    uint8_t run_stops;
    spu::Status status;
    uint32_t saved_interrupt_status;
    uint32_t saved_fifo_status;
  };

  /// Counters of "I2C traffic", in the channel's order.
  enum Counter : uint32_t {
    kTransactions,
    kSuccess,
    kErrors,
    kBytes,
    kInterrupts,
    kAborts,
    kNoDevice,
    kJammed,
    kTimeouts,
    kOther,
    kCounters
  };

  static size_t ReadCount(I2CCommandList list);
  static spu::Status ValidateList(I2CCommandList list, size_t read_length);
  spu::Status Queue(uint32_t slot, const I2CCommandList& list, std::span<uint8_t> read);
  spu::Status Collect(uint32_t slot, std::span<uint8_t> read);
  void PlanRun(uint32_t index, uint32_t first_word, uint32_t read_offset);
  void Schedule();
  void StartRun(uint32_t index, Slot& slot);
  void ArmInterrupt(const Slot& slot);
  void FinishSlot(uint32_t index, base::Micros end);
  void PowerOn();
  void PowerOff();
  void SetDomain(bool on);

  static void OnInterrupt(void* controller);
  void HandleInterrupt();
  bool RunComplete(const Slot& slot, uint32_t fifo) const;
  void StopTimeout();
  void OnTimeout();
  void EndTimedOutRun();
  void OnCompletion();
  void CompleteRun();
  void PopReadBytes(Slot& slot);
  spu::Status StatusOfRun(Slot& slot);
  void RegisterChannels();
  static uint64_t ReadCounter(void* controller, uint32_t index);

  hal::Window registers() const { return hardware_.registers.registers(); }

  uint32_t free_mask_ = (1u << kSlots) - 1;
  std::array<Slot, kSlots> slots_{};
  std::array<mrl_semaphore, kSlots> done_{};
  mrl_lock lock_{};
  uint8_t busy_ = 0;
  uint8_t powered_ = 0;
  uint8_t work_pending_ = 0;
  uint32_t current_slot_ = 0;
  uint32_t ready_mask_ = 0;
  I2CMasterHardware& hardware_;
  RunLoopEventSource schedule_work_;
  RunLoopEventSource completion_work_;
  base::Micros run_end_{};
  TimeoutEventSource timeout_;
  base::Micros last_completion_{};
  base::Micros run_start_{};
  uint8_t fatal_on_timeout_ = 0;
  uint32_t base_timing_ = 0;
  uint32_t interrupt_mask_ = 0;
  std::array<uint32_t, kCounters> counters_{};
  ResidencyChannel power_;
  uint32_t domain_references_ = 0;
  I2CController* next_ = nullptr;
};
