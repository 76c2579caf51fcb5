#include "kernel/dev/wrapper_icu.h"

#include <utility>

#include "kernel/abort.h"
#include "kernel/dev/platform.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/endpoints/crashlog.h"

constinit kernel::WrapperInterruptUnit MRL_dev_wrapper_icu;

namespace kernel {
namespace {

namespace icu = wire::icu;
using wire::ClassOf;
using wire::InterruptClass;
using wire::LineOf;

bool IsValid(mrl_interrupt_id id) {
  switch (ClassOf(id)) {
    case InterruptClass::kExternal:
      return LineOf(id) < wire::kExternalLineCount;
    case InterruptClass::kWrapperEvent:
      return LineOf(id) < wire::kWrapperEventCount;
    case InterruptClass::kLocalTimer:
      return LineOf(id) < wire::kLocalTimerLineCount;
  }
  return false;
}

bool IsExternal(mrl_interrupt_id id) {
  return IsValid(id) && ClassOf(id) == InterruptClass::kExternal;
}

/// Where a line is masked.
struct MaskBit {
  uint32_t set_register;
  uint32_t clear_register;
  uint32_t bit;
};

std::optional<MaskBit> MaskBitOf(mrl_interrupt_id id) {
  if (!IsValid(id) || ClassOf(id) == InterruptClass::kWrapperEvent) return std::nullopt;
  const uint32_t line = LineOf(id);
  if (ClassOf(id) == InterruptClass::kLocalTimer) {
    const uint32_t event = line / icu::kLinesPerTimerEvent;
    return MaskBit{icu::kTimerMaskSet[event], icu::kTimerMaskClear[event], icu::kTimerMask};
  }
  return MaskBit{wire::WordOfBit(icu::kMaskSet, line), wire::WordOfBit(icu::kMaskClear, line),
                 wire::MaskOfBit(line)};
}

}  // namespace

void WrapperInterruptUnit::Dispatch(mrl_dispatch_reason reason) {
  if (reason == mrl_dispatch_reason::kFiq) {
    _mrl_crashlog_write(mrl_crash_kind::kInterruptUnit, nullptr);
    _mrl_platform_halt(HaltCode::kStopped);
  }
  do {
    const mrl_interrupt_id id = registers().read32(icu::kEvent);
    if (!IsValid(id)) return;
    Handle(id);
  } while (hal::IrqPending());
}

void WrapperInterruptUnit::Handle(mrl_interrupt_id id) {
  const HandlerTable::Entry* entry = handlers_.Find(id);
  // Nobody would quieten the line's source, so it stays masked.
  if (entry == nullptr || !entry->handler) return;

  current_ = id;
  current_stays_enabled_ = true;
  if (entry->auto_acknowledge && IsExternal(id)) {
    registers().write32(wire::WordOfBit(icu::kAcknowledge, LineOf(id)),
                        wire::MaskOfBit(LineOf(id)));
  }
  entry->handler();
  current_ = MRL_INTERRUPT_NONE;

  const std::optional<MaskBit> mask = MaskBitOf(id);
  if (mask && current_stays_enabled_) registers().write32(mask->clear_register, mask->bit);
}

bool WrapperInterruptUnit::IsCurrent(mrl_interrupt_id id) const {
  return id == current_ && id != MRL_INTERRUPT_NONE;
}

bool WrapperInterruptUnit::IsEnabled(mrl_interrupt_id id) const {
  const std::optional<MaskBit> mask = MaskBitOf(id);
  if (!mask) return false;
  if (id == current_) return current_stays_enabled_;
  return (registers().read32(mask->set_register) & mask->bit) == 0;
}

bool WrapperInterruptUnit::Enable(mrl_interrupt_id id, bool on) {
  const std::optional<MaskBit> mask = MaskBitOf(id);
  if (!mask) return false;
  if (id == current_) return std::exchange(current_stays_enabled_, on);
  const bool newly_enabled = on && !IsEnabled(id);
  registers().write32(on ? mask->clear_register : mask->set_register, mask->bit);
  return newly_enabled;
}

MRL_status WrapperInterruptUnit::Trigger(mrl_interrupt_id id) {
  if (!IsExternal(id)) return MRL_ST_BAD_ARGUMENT;
  const HandlerTable::Entry* entry = handlers_.Find(id);
  if (entry == nullptr || !entry->auto_acknowledge) return MRL_ST_NOT_SUPPORTED;
  registers().write32(wire::WordOfBit(icu::kPendingSet, LineOf(id)), wire::MaskOfBit(LineOf(id)));
  return MRL_ST_OK;
}

MRL_status WrapperInterruptUnit::Attach(mrl_interrupt_id id, mrl_interrupt_handler handler) {
  return IsValid(id) ? handlers_.Attach(id, handler) : MRL_ST_BAD_ARGUMENT;
}

MRL_status WrapperInterruptUnit::Configure(mrl_interrupt_id id, uint32_t flags) {
  return IsValid(id) ? handlers_.Configure(id, flags) : MRL_ST_BAD_ARGUMENT;
}

MRL_status WrapperInterruptUnit::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                           mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_REINIT:
      Reset();
      return MRL_ST_OK;
    case MRL_DEV_IDLE:
      Sleep(argument.number<PowerState>());
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      RestoreMasks();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

MRL_status WrapperInterruptUnit::Init() {
  MRL_TRY(MapRegisters());
  MRL_TRY(handlers_.Init());
  current_ = MRL_INTERRUPT_NONE;
  saved_masks_.fill(UINT32_MAX);
  saved_timer_enables_.fill(false);
  RestoreMasks();
  return MRL_ST_OK;
}

void WrapperInterruptUnit::Reset() {
  for (const uint32_t level : {1, 0}) {
    registers().write32(icu::kReset, level);
    registers().read32(icu::kReset);  // The write has arrived once this answers.
  }
}

void WrapperInterruptUnit::Sleep(PowerState state) {
  const hal::Window regs = registers();
  for (uint32_t word = 0; word < icu::kMaskWords; ++word) {
    saved_masks_[word] = regs.read32(wire::WordAt(icu::kMaskSet, word));
  }
  for (size_t event = 0; event < saved_timer_enables_.size(); ++event) {
    saved_timer_enables_[event] = !(regs.read32(icu::kTimerMaskSet[event]) & icu::kTimerMask);
  }
  if (!IsDeep(state)) return;

  for (uint32_t word = 0; word < icu::kMaskWords; ++word) {
    regs.write32(wire::WordAt(icu::kMaskSet, word), UINT32_MAX);
  }
  for (const uint32_t timer_mask : icu::kTimerMaskSet) regs.write32(timer_mask, icu::kTimerMask);
  Poll([&] { return regs.read32(icu::kEvent) == 0; });
}

void WrapperInterruptUnit::RestoreMasks() {
  const hal::Window regs = registers();
  for (uint32_t word = 0; word < icu::kMaskWords; ++word) {
    regs.write32(wire::WordAt(icu::kMaskSet, word), saved_masks_[word]);
    regs.write32(wire::WordAt(icu::kMaskClear, word), ~saved_masks_[word]);
  }
  for (size_t event = 0; event < saved_timer_enables_.size(); ++event) {
    if (saved_timer_enables_[event]) regs.write32(icu::kTimerMaskClear[event], icu::kTimerMask);
  }
  for (const uint32_t offset : icu::kConfiguration) regs.write32(offset, icu::kConfigurationValue);
}

}  // namespace kernel
