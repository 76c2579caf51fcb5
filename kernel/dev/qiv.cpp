#include "kernel/dev/qiv.h"

#include <utility>

#include "hal/cpu.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"

namespace wire = kernel::wire;
namespace qiv = wire::qiv;

MRL_status mrl_qiv::Init() {
  MRL_TRY(MapRegisters());
  MRL_TRY(handlers_.Init());
  line_count_ = qiv::kLineCount.in(registers().read32(qiv::kCapabilities));
  if (!config_.shared) registers().update32(qiv::kControl, qiv::kEnable, true);
  return MRL_ST_OK;
}

MRL_status mrl_qiv::CascadeOn(mrl_interrupt_id wrapper_line) {
  return MRL_dev_wrapper_icu.AttachAndEnable(wrapper_line,
                                             mrl_interrupt_handler::To<&mrl_qiv::OnCascade>(this));
}

void mrl_qiv::Dispatch(mrl_dispatch_reason) {
  do {
    const uint32_t event = registers().read32(qiv::kEvent);
    switch (qiv::kEventKind.as<qiv::EventKind>(event)) {
      case qiv::EventKind::kHardwareLine:
        HandleLine(qiv::kEventLine.in(event));
        break;
      case qiv::EventKind::kInterProcessor:
        HandleIpi();
        break;
      default:
        return;
    }
  } while (hal::IrqPending());
}

void mrl_qiv::HandleLine(uint32_t line) {
  const kernel::HandlerTable::Entry* entry = handlers_.Find(line);
  if (entry == nullptr || !entry->handler) return;
  if (entry->auto_acknowledge) WriteLineBit(qiv::kHoldOff, line);
  current_ = line;
  current_stays_enabled_ = true;
  entry->handler();
  current_ = MRL_INTERRUPT_NONE;
  if (current_stays_enabled_) Enable(line, true);
}

void mrl_qiv::HandleIpi() {
  registers().write32(qiv::kIpiAcknowledge, qiv::kIpiBit);
  current_ = MRL_QIV_IPI_HANDLER;
  ipi_handler_();
  current_ = MRL_INTERRUPT_NONE;
}

bool mrl_qiv::IsCurrent(mrl_interrupt_id line) const {
  return line == current_ && line != MRL_INTERRUPT_NONE;
}

bool mrl_qiv::Enable(mrl_interrupt_id line, bool on) {
  const hal::Window regs = registers();
  if (line == MRL_QIV_IPI) {
    const bool was_enabled = !(regs.read32(qiv::kIpiMask) & qiv::kIpiBit);
    regs.write32(on ? qiv::kIpiUnmask : qiv::kIpiMask, qiv::kIpiBit);
    return was_enabled;
  }
  if (line >= line_count_) return false;
  if (line == current_) return std::exchange(current_stays_enabled_, on);
  const bool was_enabled =
      !(regs.read32(wire::WordOfBit(qiv::kMask, line)) & wire::MaskOfBit(line));
  if (!config_.shared) regs.write32(wire::WordAt(qiv::kRouting, line), on ? config_.routing : 0);
  WriteLineBit(on ? qiv::kUnmask : qiv::kMask, line);
  return was_enabled;
}

MRL_status mrl_qiv::Trigger(mrl_interrupt_id line) {
  if (line == MRL_QIV_IPI) {
    registers().write32(qiv::kIpiRaise, qiv::kIpiBit);
    return MRL_ST_OK;
  }
  if (line >= line_count_) return MRL_ST_BAD_ARGUMENT;
  const kernel::HandlerTable::Entry* entry = handlers_.Find(line);
  if (entry == nullptr || !entry->auto_acknowledge) return MRL_ST_NOT_SUPPORTED;
  WriteLineBit(qiv::kRaise, line);
  return MRL_ST_OK;
}

MRL_status mrl_qiv::Attach(mrl_interrupt_id line, mrl_interrupt_handler handler) {
  if (line != MRL_QIV_IPI_HANDLER) return handlers_.Attach(line, handler);
  const kernel::InterruptsMasked masked;
  ipi_handler_ = handler;
  return MRL_ST_OK;
}

MRL_status mrl_qiv::Configure(mrl_interrupt_id line, uint32_t flags) {
  return line == MRL_QIV_IPI_HANDLER ? MRL_ST_BAD_ARGUMENT : handlers_.Configure(line, flags);
}

void mrl_qiv::WriteLineBit(uint32_t first, uint32_t line) {
  registers().write32(wire::WordOfBit(first, line), wire::MaskOfBit(line));
}

MRL_status mrl_qiv::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  return operation == MRL_DEV_INIT ? Init() : IgnoreCommon(operation);
}
