#include "zizov/SPU/bus/i2c/I2CController.h"

#include <bit>
#include <cstring>

#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/arch/power.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/wire/i2c.h"
#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/bus/i2c/controller_bits.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace {

using namespace i2c_controller;
using spu::Status;

constexpr uint32_t kWorkerStack = 2048;
constexpr unsigned kWorkerPriority = 21;
constexpr uint64_t kTrafficChannel = 0x4932'4354'0000'0000;  // "I2CT", then the controller.
constexpr uint64_t kPowerChannel = 0x4932'4350'0000'0000;    // "I2CP".
constexpr const char* kCounterNames[] = {"transCnt", "success", "errorCnt", "bytesCnt", "intrCnt",
                                         "eAbort",   "eNoDev",  "eJammed",  "eTimeout", "eOther"};

constinit mrl_once worker_once{};
constinit RunLoop* worker = nullptr;
constinit I2CController* registered = nullptr;
constinit uint32_t started = 0;

void CreateWorker() {
  worker = RunLoop::create("i2c_worker", nullptr, kWorkerStack, kWorkerPriority);
  SPU_ASSERT(worker != nullptr);
}

}  // namespace

I2CController* I2CController::registeredFor(const mrl_device* hardware) {
  for (I2CController* controller = registered; controller != nullptr;
       controller = controller->next_)
    if (controller->hardware() == hardware) return controller;
  return nullptr;
}

void I2CController::start(uint32_t flags) {
  fatal_on_timeout_ = flags & 1;
  _mrl_once(&worker_once, CreateWorker);
  for (mrl_semaphore& semaphore : done_) SPU_ASSERT_KERNEL(MRL_semaphore_init(&semaphore));
  SPU_ASSERT_KERNEL(MRL_lock_init(&lock_));
  SPU_ASSERT_KERNEL(hardware_.registers.MapRegisters());
  SPU_ASSERT_KERNEL(MRL_interrupt_attach(hardware_.interrupt, OnInterrupt, this));
  schedule_work_.init<&I2CController::Schedule>(this);
  completion_work_.init<&I2CController::OnCompletion>(this);
  timeout_.init<&I2CController::OnTimeout>(this);
  worker->addEventSource(schedule_work_);
  worker->addEventSource(completion_work_);
  worker->addEventSource(timeout_);

  interrupt_mask_ = kRunInterruptMask;
  SetDomain(true);
  registers().write32(reg::kControl, hardware_.base_control | kControlStart);
  registers().write32(reg::kStatus, registers().read32(reg::kStatus));
  registers().write32(reg::kInterruptMask, kEnded);
  base_timing_ = registers().read32(reg::kTiming);
  SetDomain(false);
  RegisterChannels();

  next_ = nullptr;
  I2CController** tail = &registered;
  while (*tail != nullptr) tail = &(*tail)->next_;
  *tail = this;
  ++started;
}

void I2CController::RegisterChannels() {
  counters_.fill(0);
  const uint64_t id = kTrafficChannel + started;
  const MRL_status traffic = MRL_ioreport_add_array_channel(
      {.id = id, .group = "I2CController", .subgroup = "I2C traffic", .value_count = kCounters},
      ReadCounter, this);
  if (traffic == MRL_ST_OK)
    (void)_mrl_ioreport_set_values_from_start(id, kCounterNames);
  else
    SPU_ERROR("i2c: no traffic channel: %x", static_cast<unsigned>(traffic));
  if (!power_.setUp(kPowerChannel + started, "I2C Power", "I2CController",
                    ResidencyChannel::kOffOn))
    SPU_ERROR("i2c: no power channel");
  power_.reset();
}

uint64_t I2CController::ReadCounter(void* controller, uint32_t index) {
  auto* self = static_cast<I2CController*>(controller);
  return index < kCounters ? self->counters_[index] : 0;
}

// --- Power: the domain has a reference count; a run also holds the processor awake.

void I2CController::SetDomain(bool on) {
  if (on ? domain_references_++ != 0 : --domain_references_ != 0) return;
  const mrl_domain_state state = on ? mrl_domain_state::kOn : mrl_domain_state::kOff;
  SPU_ASSERT_KERNEL(spu::platform::PowerManager().SetState(hardware_.power_domain, state));
}

void I2CController::PowerOn() {
  if (powered_) return;
  powered_ = 1;
  _mrl_power_hold_update(true);
  power_.setState(1);
  SetDomain(true);
}

void I2CController::PowerOff() {
  if (!powered_) return;
  powered_ = 0;
  _mrl_power_hold_update(false);
  power_.setState(0);
  SetDomain(false);
}

// --- Slots

Status I2CController::reserveSlot(uint32_t& slot) {
  const kernel::LockGuard guard(lock_);
  if (slot == kAnySlot) {
    if (free_mask_ == 0) return i2c_status::kNoFreeSlot;
    slot = 31 - std::countl_zero(free_mask_);
  } else if (slot >= kSlots) {
    return i2c_status::kNoFreeSlot;
  } else if ((free_mask_ & 1u << slot) == 0) {
    return spu::kInternalError;
  }
  free_mask_ &= ~(1u << slot);
  slots_[slot] = Slot{};
  slots_[slot].state = SlotState::kReserved;
  return spu::kOk;
}

void I2CController::freeSlot(uint32_t slot) {
  const kernel::LockGuard guard(lock_);
  Slot& entry = slots_[slot];
  if (entry.state != SlotState::kReserved && entry.state != SlotState::kCancelled) return;
  entry.state = SlotState::kFree;
  free_mask_ |= 1u << slot;
}

// --- Transactions

/// Bytes that the whole list reads.
size_t I2CController::ReadCount(I2CCommandList list) {
  size_t reads = 0;
  for (uint64_t i = 0; i < list.count; ++i)
    if (ReadsBytes(list.words[i])) reads += CountOf(list.words[i]);
  return reads;
}

Status I2CController::ValidateList(I2CCommandList list, size_t read_length) {
  for (uint64_t i = 0; i < list.count; ++i) {
    const uint32_t word = list.words[i];
    const bool starts = command::kStart.in(word);
    if ((word & 0xFF000000) != 0) return spu::kBadArgument;
    if (i == 0 && !starts) return spu::kBadArgument;
    if (i > 0 && command::kStop.in(list.words[i - 1]) && !starts) return spu::kBadArgument;
  }
  if (list.count > 0 && !command::kStop.in(list.words[list.count - 1])) return spu::kBadArgument;
  return ReadCount(list) > read_length ? spu::kBadArgument : spu::kOk;
}

Status I2CController::execute(uint32_t slot, I2CCommandList list, std::span<uint8_t> read) {
  if (read.size() > kMaxRead) return spu::kBadArgument;
  const bool own_slot = slot == kAnySlot;
  if (own_slot) SPU_ASSERT_VALUE(reserveSlot(slot) == spu::kOk, free_mask_);
  Status status = ValidateList(list, read.size());
  if (status == spu::kOk) status = Queue(slot, list, read);
  if (status == spu::kOk) {
    SPU_ASSERT_KERNEL(MRL_semaphore_wait(&done_[slot]));
    status = Collect(slot, read);
  }
  if (own_slot) freeSlot(slot);
  return status;
}

Status I2CController::Queue(uint32_t index, const I2CCommandList& list, std::span<uint8_t> read) {
  {
    const kernel::LockGuard guard(lock_);
    Slot& slot = slots_[index];
    if (slot.state != SlotState::kReserved) return spu::kError;
    slot.list = &list;
    slot.read_buffer = read.data();
    slot.read_length = static_cast<uint8_t>(ReadCount(list));
    slot.continuing = 0;
    PlanRun(index, 0, 0);
  }
  Schedule();
  return spu::kOk;
}

Status I2CController::Collect(uint32_t index, std::span<uint8_t> read) {
  const kernel::LockGuard guard(lock_);
  const Slot& slot = slots_[index];
  if (slot.status != spu::kOk || read.empty()) return slot.status;
  if (slot.state == SlotState::kRunning) return spu::kBusy;
  // The bytes went into the caller's buffer as each run ended.
  return read.size() < slot.read_length ? spu::kNoSpace : spu::kOk;
}

void I2CController::PlanRun(uint32_t index, uint32_t first_word, uint32_t read_offset) {
  Slot& slot = slots_[index];
  slot.run_first = static_cast<uint8_t>(first_word);
  slot.run_next = slot.run_words = slot.run_read_bytes = slot.run_bus_bytes = slot.run_stops = 0;
  for (uint64_t i = first_word; i < slot.list->count; ++i) {
    const uint32_t word = slot.list->words[i];
    if ((word & 0xFF000000) != 0) continue;
    if (ReadsBytes(word)) slot.run_read_bytes += CountOf(word);
    slot.run_bus_bytes += ReadsBytes(word) ? CountOf(word) : 1;
    if (!command::kStop.in(word)) continue;
    ++slot.run_stops;
    slot.run_next = i + 1 < slot.list->count ? static_cast<uint8_t>(i + 1) : 0;
    slot.run_words = static_cast<uint8_t>(i + 1 - first_word);
    slot.read_count_mode = ReadsBytes(word);
  }
  slot.read_offset = static_cast<uint8_t>(read_offset);
  slot.state = SlotState::kReady;
  ready_mask_ |= 1u << index;
  work_pending_ = 1;
}
