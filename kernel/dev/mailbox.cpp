// The mailbox128 driver.
#include "kernel/dev/mailbox.h"

#include "kernel/abort.h"
#include "kernel/dev/timeout.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"
#include "kernel/power_callback.h"

constinit kernel::Mailbox128 MRL_dev_obk_inbox({
    .direction = kernel::MailboxConfig::Direction::kInbound,
    .interrupts = kernel::wire::mailbox::kInboundInterrupts,
});
constinit kernel::Mailbox128 MRL_dev_obk_outbox({
    .direction = kernel::MailboxConfig::Direction::kOutbound,
    .interrupts = kernel::wire::mailbox::kOutboundInterrupts,
});

namespace kernel {
namespace {

using namespace wire::mailbox;
using Direction = MailboxConfig::Direction;

constexpr Fifo FifoOf(const MailboxConfig& config) {
  if (config.direction == Direction::kOutbound) return kOutbound;
  return config.channel == 0 || config.remote ? kInbound : InboundChannel(config.channel);
}

}  // namespace

mrl_method_table Mailbox128::methods() const {
  static MRL_METHOD_TABLE MRL_dev_mailbox128_dispatch[] = {
      kMethod<&Mailbox128::Control>,
      kMethod<&Mailbox128::NoTransfer>,
      kBadMethod,
      kMethod<&Mailbox128::_mrl_mailbox128_set_callback>,
      kMethod<&Mailbox128::_mrl_mailbox128_send>,
      kMethod<&Mailbox128::_mrl_mailbox128_read_one>,
      kMethod<&Mailbox128::_mrl_mailbox128_read_many>,
  };
  return MRL_dev_mailbox128_dispatch;
}

MRL_status Mailbox128::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                 mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_STOP:
      return Stop();
    case MRL_DEV_REINIT:
      return Reset();
    case MRL_DEV_IDLE:
    case MRL_DEV_WAKE:
      return MRL_ST_OK;
    case MRL_MAILBOX_READ_REGISTER:
      return ReadRegister(argument.number<Register>(), out.pointer<uint32_t>());
    case MRL_MAILBOX_ENABLE:
      return WriteLocal(fifo_.control, fifo_control::kEnable.of(argument.flag()));
    case MRL_MAILBOX_UNMASK_DATA:
      return WriteLocal(argument.flag() ? kMaskClear : kMaskSet, fifo_.data_bit);
    case MRL_MAILBOX_FLUSH:
      return Flush();
    case MRL_MAILBOX_GET_ROUTE_TYPE:
      *out.pointer<uint32_t>() = std::to_underlying(route_type());
      return MRL_ST_OK;
    case MRL_MAILBOX_DOORBELL:
      return SetDoorbell(argument.flag());
    default:
      return MRL_ST_BAD_REQUEST;
  }
}

void Mailbox128::SetDoorbellBlock(hal::BusAddress base) {
  doorbell_.SetRegisterRange({base, kWindowSize});
}

bool Mailbox128::acknowledges_on_ap_instance() const {
  return config_.channel != 0 && config_.doorbell_interrupt == 0 && config_.ap_instance != nullptr;
}

mrl_interrupt_id Mailbox128::space_line() const {
  return config_.channel != 0 ? config_.doorbell_interrupt : config_.interrupts.space;
}

MRL_status Mailbox128::Init() {
  if (config_.channel != 0 && config_.direction == Direction::kOutbound) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(MapWindows());
  if (!initialized_) MRL_TRY(InitOnce());
  used_ = false;
  WriteLocal(kMaskSet, fifo_.both_bits());
  MRL_TRY(AttachInterrupts());
  // A sender that was waiting has just lost its space interrupt: let it ask again.
  MRL_semaphore_signal(&senders_);
  return MRL_ST_OK;
}

MRL_status Mailbox128::MapWindows() {
  if (!is_mapped()) {
    hal::BusAddress base = register_range().base;
    if (config_.remote && !initialized_) base += (config_.channel + 1) * kWindowSize;
    SetRegisterRange({base, kWindowSize});
    MRL_TRY(MapRegisters());
    if (acknowledges_on_ap_instance()) MRL_TRY(config_.ap_instance->MapRegisters());
  }
  return has_doorbell_block() ? doorbell_.MapRegisters() : MRL_ST_OK;
}

MRL_status Mailbox128::InitOnce() {
  fifo_ = FifoOf(config_);
  MRL_TRY(MRL_semaphore_init(&senders_));
  if (has_doorbell_block() && !config_.remote) {
    MRL_TRY(RegisterPowerCallback<&Mailbox128::OnPowerChange>(this));
  }
  initialized_ = true;
  return MRL_ST_OK;
}

MRL_status Mailbox128::AttachInterrupts() {
  using Handler = mrl_interrupt_handler;
  mrl_interrupt_controller& unit = MRL_dev_wrapper_icu;
  const Interrupts& lines = config_.interrupts;
  if (lines.space != 0) {
    MRL_TRY(unit.Attach(lines.space, Handler::To<&Mailbox128::OnSpace>(this)));
  }
  if (lines.overflow != 0) {
    MRL_TRY(unit.AttachAndEnable(lines.overflow, Handler::To<&Mailbox128::OnOverflow>(this)));
  }
  if (lines.underflow != 0) {
    MRL_TRY(unit.AttachAndEnable(lines.underflow, Handler::To<&Mailbox128::OnUnderflow>(this)));
  }
  if (config_.doorbell_interrupt == 0) return MRL_ST_OK;
  MRL_TRY(unit.Attach(config_.doorbell_interrupt, Handler::To<&Mailbox128::OnDoorbell>(this)));
  return unit.Configure(config_.doorbell_interrupt, MRL_INTERRUPT_AUTO_ACKNOWLEDGE);
}

MRL_status Mailbox128::Stop() {
  MRL_TRY(WriteLocal(kMaskSet, fifo_.both_bits()));
  _mrl_mailbox128_set_callback({});
  if (space_line() != 0) MRL_dev_wrapper_icu.Enable(space_line(), false);
  return MRL_ST_OK;
}

MRL_status Mailbox128::Reset() {
  if (Stop() == MRL_ST_OK) WriteLocal(fifo_.control, 0);
  return Init();
}

MRL_status Mailbox128::WriteLocal(uint32_t offset, uint32_t value) {
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  if (!config_.remote) registers().write32(offset, value);
  return MRL_ST_OK;
}

MRL_status Mailbox128::ReadRegister(Register which, uint32_t* value) const {
  if (config_.remote && !used_) return MRL_ST_NOT_READY;
  // A hardware error marks the device unmapped, yet its crash log must show these registers.
  if (!initialized_) return MRL_ST_NOT_INITIALIZED;
  switch (which) {
    case Register::kControl:
      *value = control();
      return MRL_ST_OK;
    case Register::kMask:
      *value = registers().read32(kMaskSet);
      return MRL_ST_OK;
    case Register::kDoorbellControl:
      if (!has_doorbell_block()) return MRL_ST_NOT_INITIALIZED;
      *value = doorbell_.registers().read32(fifo_.control);
      return MRL_ST_OK;
  }
  return MRL_ST_BAD_ARGUMENT;
}

MRL_status Mailbox128::Flush() {
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  InterruptsMasked masked;
  const uint32_t before = control();
  if (fifo_control::kEmpty.in(before)) return MRL_ST_OK;
  const bool was_enabled = fifo_control::kEnable.in(before);
  if (!was_enabled) WriteLocal(fifo_.control, fifo_control::kEnable.of(true));
  do {
    ReadEntry();
  } while (!fifo_control::kEmpty.in(control()));
  if (!was_enabled) WriteLocal(fifo_.control, fifo_control::kEnable.of(false));
  return MRL_ST_OK;
}

MRL_status Mailbox128::SetDoorbell(bool on) {
  if (!has_doorbell_block()) return MRL_ST_BAD_ARGUMENT;
  if (!doorbell_.is_mapped()) return MRL_ST_NOT_INITIALIZED;
  const hal::Window block = doorbell_.registers();
  if (on) {
    block.write32(fifo_.control, fifo_control::kEnable.of(true));
    block.write32(kMaskClear, fifo_.data_bit);
  } else {
    block.write32(kMaskSet, fifo_.data_bit);
    block.write32(fifo_.control, fifo_control::kEnable.of(false));
  }
  return MRL_ST_OK;
}

MRL_status Mailbox128::_mrl_mailbox128_set_callback(mrl_interrupt_handler callback) {
  const mrl_interrupt_id line = config_.interrupts.receive;
  if (line == 0) return MRL_ST_OK;
  MRL_TRY(MRL_dev_wrapper_icu.Attach(line, callback));
  MRL_dev_wrapper_icu.Enable(line, static_cast<bool>(callback));
  return MRL_ST_OK;
}

MRL_status Mailbox128::_mrl_mailbox128_send(Entry entry, base::Micros limit) {
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  used_ = true;
  const Timeout timeout(limit);
  while (!TryWrite(entry)) {
    if (limit == MRL_NO_WAIT) return MRL_ST_FULL;
    const base::Micros remaining = timeout.remaining();
    if (remaining == MRL_NO_WAIT) return MRL_ST_TIMED_OUT;
    if (!fifo_control::kFull.in(control())) continue;
    ArmSpaceInterrupt();
    MRL_TRY(timeout.is_unlimited() ? MRL_semaphore_wait(&senders_)
                                   : MRL_semaphore_wait_timeout(&senders_, remaining));
  }
  MRL_semaphore_signal(&senders_);
  return MRL_ST_OK;
}

bool Mailbox128::TryWrite(const Entry& entry) {
  InterruptsMasked masked;
  if (fifo_control::kFull.in(control())) return false;
  registers().write64(fifo_.write, entry.message);
  registers().write64(fifo_.write + kSecondWord, tag::kEndpoint.of(entry.tag));
  return true;
}

void Mailbox128::ArmSpaceInterrupt() {
  WriteLocal(kMaskClear, fifo_.space_bit);
  if (space_line() != 0) MRL_dev_wrapper_icu.Enable(space_line(), true);
}

Mailbox128::Entry Mailbox128::ReadEntry() const {
  const uint64_t message = registers().read64(fifo_.read);
  return {message, registers().read64(fifo_.read + kSecondWord)};
}

MRL_status Mailbox128::_mrl_mailbox128_read_one(Entry* entry) {
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  InterruptsMasked masked;
  used_ = true;
  if (!fifo_control::kEmpty.in(control())) {
    *entry = ReadEntry();
    return MRL_ST_OK;
  }
  *entry = {};
  if (acknowledges_on_ap_instance()) {
    config_.ap_instance->registers().write32(0, 1u << config_.ap_instance_bit);
  }
  return MRL_ST_NO_MEMORY;
}

MRL_status Mailbox128::_mrl_mailbox128_read_many(std::span<Entry> entries, size_t* count) {
  *count = 0;
  if (!is_mapped()) return MRL_ST_NOT_INITIALIZED;
  InterruptsMasked masked;
  used_ = true;
  if (fifo_control::kEmpty.in(control())) return MRL_ST_NO_MEMORY;
  if (entries.empty()) return MRL_ST_FULL;
  for (Entry& entry : entries) {
    entry = ReadEntry();
    ++*count;
    if (tag::kWaiting.in(entry.tag) == 0) return MRL_ST_OK;
  }
  return kMoreWaiting;
}

void Mailbox128::OnSpace() {
  WriteLocal(kMaskSet, fifo_.space_bit);
  MRL_dev_wrapper_icu.Enable(config_.interrupts.space, false);
  MRL_semaphore_signal(&senders_);
}

void Mailbox128::OnDoorbell() {
  MRL_dev_wrapper_icu.Enable(config_.doorbell_interrupt, false);
  MRL_semaphore_signal(&senders_);
}

void Mailbox128::CheckError(const char* name) {
  const uint32_t value = control();
  if (fifo_control::kError.in(value) == 0) return;
  MarkUnmapped();
  MRL_abort("Mbox:%s (h=%p %x=%x)", name, static_cast<void*>(this), fifo_.control, value);
}

void Mailbox128::OnPowerChange(PowerState from, PowerState to) {
  const auto needs_saving = [this](PowerState state) {
    return state == PowerState::kIdle ? !keep_state_9_ : KeepsBuffersAsleep(state);
  };
  const hal::Window block = doorbell_.registers();
  if (from == PowerState::kRunning && needs_saving(to)) {
    saved_doorbell_control_ = block.read32(fifo_.control);
    saved_doorbell_mask_ = block.read32(kMaskSet);
  } else if (to == PowerState::kRunning && needs_saving(from)) {
    const Fifo own = config_.channel == 0 ? kInbound : fifo_;
    const uint32_t sources = own.both_bits() | kOutbound.both_bits();
    if (saved_doorbell_control_ != 0) block.write32(fifo_.control, saved_doorbell_control_);
    block.write32(kMaskSet, saved_doorbell_mask_);
    block.write32(kMaskClear, ~saved_doorbell_mask_ & sources);
  }
}

}  // namespace kernel
