// The I2C controller's runs: the scheduler, the interrupt handler, the time-out and the completion.
#include <bit>

#include "kernel/abort.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/interrupt.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/bus/i2c/I2CController.h"
#include "zizov/SPU/bus/i2c/controller_bits.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

using namespace i2c_controller;
using spu::Status;

// --- Scheduling, on a client's thread after queuing or on "i2c_worker"

void I2CController::Schedule() {
  const kernel::LockGuard guard(lock_);
  if (busy_) return;
  work_pending_ = 0;
  StopTimeout();
  while (true) {
    if (ready_mask_ == 0) return PowerOff();
    const uint32_t index = std::countr_zero(ready_mask_);
    Slot& slot = slots_[index];
    ready_mask_ &= ~(1u << index);
    busy_ = 1;
    current_slot_ = index;
    slot.state = SlotState::kRunning;
    if (!slot.cancel && slot.list->count != 0) return StartRun(index, slot);
    slot.status = slot.cancel && slot.list->count != 0 ? i2c_status::kAborted : spu::kOk;
    slot.cancel = 0;
    FinishSlot(index, SPU_get_current_timestamp());
    busy_ = 0;
  }
}

void I2CController::StartRun(uint32_t index, Slot& slot) {
  (void)MRL_semaphore_try(&done_[index]);  // A stale signal of an earlier transaction.
  run_start_ = SPU_get_current_timestamp();
  PowerOn();
  {
    const kernel::InterruptsMasked masked;
    registers().write32(reg::kStatus, kEnded);
    for (uint32_t i = 0; i < slot.run_words; ++i)
      registers().write32(reg::kCommandFifo, slot.list->words[slot.run_first + i]);
  }
  ArmInterrupt(slot);
  slot.timed_out = 0;
  timeout_.arm(kRunTimeout);
  if (ready_mask_ != 0) work_pending_ = 1;
}

void I2CController::ArmInterrupt(const Slot& slot) {
  if (slot.run_stops == 1) {
    registers().write32(reg::kInterruptMask, kEnded);
  } else if (slot.read_count_mode) {
    registers().write32(reg::kTiming, (base_timing_ & ~kTimingReadCount) |
                                          reg::thresholds::kReceived.of(slot.run_read_bytes));
    registers().write32(reg::kInterruptMask, interrupt_mask_ | kReceivedToThreshold);
    registers().write32(reg::kStatus, kReceivedToThreshold | kCommandsAtThreshold);
  } else {
    registers().write32(reg::kTiming, base_timing_ & ~kTimingCommands);
    registers().write32(reg::kInterruptMask, interrupt_mask_ | kCommandsAtThreshold);
    registers().write32(reg::kStatus, kReceivedToThreshold | kCommandsAtThreshold);
  }
  MRL_interrupt_enable(hardware_.interrupt);
}

void I2CController::FinishSlot(uint32_t index, base::Micros end) {
  Slot& slot = slots_[index];
  slot.continuing = 0;
  slot.completion_time = end;
  last_completion_ = end;
  slot.state = slot.cancel ? SlotState::kCancelled : SlotState::kReserved;
  slot.cancel = 0;
  (void)MRL_semaphore_signal(&done_[index]);
  ++counters_[kTransactions];
  if (slot.status == spu::kOk) {
    ++counters_[kSuccess];
  } else {
    if (slot.status == i2c_status::kAborted) ++counters_[kAborts];
    ++counters_[kErrors];
  }
}

// --- Interrupt context

void I2CController::OnInterrupt(void* controller) {
  static_cast<I2CController*>(controller)->HandleInterrupt();
}

bool I2CController::RunComplete(const Slot& slot, uint32_t fifo) const {
  const uint32_t commands_left = reg::counts::kCommandsLeft.in(fifo);
  const uint32_t received = reg::counts::kReceived.in(fifo);
  if (commands_left == 0 && received == slot.run_read_bytes) return true;
  if (slot.run_stops <= 1) return false;
  // In read-count mode the read FIFO's threshold, not the command FIFO, marks the end.
  return slot.read_count_mode ? received >= slot.run_read_bytes : commands_left == 0;
}

void I2CController::HandleInterrupt() {
  if (!busy_) SPU_ERROR("i2c: interrupt with no run");
  ++counters_[kInterrupts];
  Slot& slot = slots_[current_slot_];
  SPU_ASSERT_VALUE(slot.state == SlotState::kRunning, current_slot_);
  const uint32_t status = registers().read32(reg::kStatus);
  if ((status & kErrorBits) == 0) registers().write32(reg::kStatus, status);
  const uint32_t fifo = registers().read32(reg::kCounts);
  const bool complete = RunComplete(slot, fifo);
  slot.saved_interrupt_status = status;
  slot.saved_fifo_status = fifo;
  if ((status & kErrorBits) != 0 || (complete && (status & kBusy) == 0)) {
    registers().write32(reg::kInterruptMask, 0);
    MRL_interrupt_disable(hardware_.interrupt);
    run_end_ = SPU_get_current_timestamp();
    completion_work_.signal();
  } else if (complete) {
    registers().write32(reg::kInterruptMask, kEnded);
    MRL_interrupt_enable(hardware_.interrupt);
  } else {
    timeout_.arm(kRunTimeout);
  }
}

// --- On "i2c_worker"

void I2CController::StopTimeout() {
  timeout_.cancel();
  timeout_.clearPending();  // An expiry not yet handled belongs to the run that has ended.
}

void I2CController::OnTimeout() {
  {
    const kernel::LockGuard guard(lock_);
    if (busy_) return EndTimedOutRun();
    work_pending_ = 1;
  }
  Schedule();
}

void I2CController::EndTimedOutRun() {
  MRL_interrupt_disable(hardware_.interrupt);
  Slot& slot = slots_[current_slot_];
  slot.timed_out = 1;
  slot.saved_interrupt_status = registers().read32(reg::kStatus);
  registers().write32(reg::kStatus, slot.saved_interrupt_status);
  slot.saved_fifo_status = registers().read32(reg::kCounts);
  run_end_ = SPU_get_current_timestamp();
  completion_work_.signal();
}

Status I2CController::StatusOfRun(Slot& slot) {
  const uint32_t status = slot.saved_interrupt_status;
  const uint32_t fifo = slot.saved_fifo_status;
  Status result = spu::kOk;
  if ((status & kNotAcknowledged) != 0) {
    result = spu::kNoDevice;
    ++counters_[kNoDevice];
  } else if ((status & kJammedBits) != 0) {
    result = spu::kIoError;
    ++counters_[kJammed];
  } else if ((status & kErrorBits) != 0) {
    result = i2c_status::kControllerError;
    ++counters_[kOther];
  } else if (reg::counts::kCommandsLeft.in(fifo) != 0 ||
             reg::counts::kReceived.in(fifo) != slot.run_read_bytes) {
    result = spu::kInternalError;
  }
  if (result != spu::kOk) {
    registers().write32(reg::kControl, registers().read32(reg::kControl) | kControlFifoReset);
    registers().write32(reg::kStatus, registers().read32(reg::kStatus));
  }
  return result;
}

void I2CController::OnCompletion() {
  bool schedule = false;
  {
    const kernel::LockGuard guard(lock_);
    CompleteRun();
    busy_ = 0;
    schedule = work_pending_ != 0;
    if (!schedule && ready_mask_ == 0) PowerOff();
  }
  if (schedule) Schedule();
}

void I2CController::CompleteRun() {
  StopTimeout();
  Slot& slot = slots_[current_slot_];
  SPU_ASSERT_VALUE(slot.state == SlotState::kRunning, current_slot_);
  slot.status = StatusOfRun(slot);
  if (slot.timed_out && slot.status == spu::kOk) {
    ++counters_[kTimeouts];
    if (fatal_on_timeout_) MRL_abort("unexpected i2c timeout");
  }
  if (slot.status == spu::kOk) {
    counters_[kBytes] += slot.run_bus_bytes;
    PopReadBytes(slot);
  }
  // A failed run ends its transaction: the runs after it would hide the failure.
  if (slot.run_next == 0 || slot.cancel || slot.status != spu::kOk) {
    FinishSlot(current_slot_, run_end_);
  } else {
    slot.continuing = 1;
    PlanRun(current_slot_, slot.run_next, slot.read_offset + slot.run_read_bytes);
  }
}

void I2CController::PopReadBytes(Slot& slot) {
  for (uint32_t i = 0; i < slot.run_read_bytes; ++i) {
    const uint32_t byte = registers().read32(reg::kReceiveFifo);
    if (slot.read_offset + i < slot.read_length)
      slot.read_buffer[slot.read_offset + i] = static_cast<uint8_t>(byte);
  }
}
