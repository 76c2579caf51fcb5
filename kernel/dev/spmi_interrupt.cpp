#include "kernel/dev/spmi_interrupt.h"

#include <optional>

#include "base/arithmetic.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/interrupts.h"

namespace {

namespace wire = kernel::wire;
namespace spmi = wire::spmi;

constexpr uint32_t kBitCount = spmi::kInterruptWords * wire::kBitsPerWord;
constexpr uint32_t kIndexCount = 256;

std::optional<uint32_t> BitOf(mrl_interrupt_id id) {
  // Plain indexes skip the word that holds the master's own interrupts.
  if (id < kIndexCount) return id < spmi::kCompletionBit ? id : id + wire::kBitsPerWord;
  const uint32_t bit = wire::LineOf(id);
  if (id == wire::ExternalInterrupt(bit) && bit < kBitCount) return bit;
  return std::nullopt;
}

}  // namespace

mrl_interrupt_id mrl_spmi_interrupt::Pending() const {
  for (uint32_t word = spmi::kInterruptWords; word-- > 0;) {
    const uint32_t enabled = block().read32(wire::WordAt(spmi::kInterruptEnable, word));
    if (enabled == 0) continue;
    const uint32_t pending = enabled & block().read32(wire::WordAt(spmi::kInterruptPending, word));
    if (pending == 0) continue;
    return wire::ExternalInterrupt(word * wire::kBitsPerWord + base::FloorLog2(pending));
  }
  return MRL_INTERRUPT_NONE;
}

MRL_status mrl_spmi_interrupt::Acknowledge(mrl_interrupt_id id) {
  const std::optional<uint32_t> bit = BitOf(id);
  if (!bit) return MRL_ST_BAD_ARGUMENT;
  block().write32(wire::WordOfBit(spmi::kInterruptPending, *bit), wire::MaskOfBit(*bit));
  return MRL_ST_OK;
}

void mrl_spmi_interrupt::Dispatch(mrl_interrupt_id id) {
  const std::optional<uint32_t> bit = BitOf(id);
  const kernel::HandlerTable::Entry* entry = bit ? handlers_.Find(*bit) : nullptr;
  if (entry == nullptr) return;
  current_bit_ = *bit;
  entry->handler();
  current_bit_ = MRL_INTERRUPT_NONE;
}

bool mrl_spmi_interrupt::IsCurrent(mrl_interrupt_id id) const { return BitOf(id) == current_bit_; }

void mrl_spmi_interrupt::Serve() {
  const mrl_interrupt_id id = Pending();
  if (Acknowledge(id) == MRL_ST_OK) Dispatch(id);
}

MRL_status mrl_spmi_interrupt::Enable(mrl_interrupt_id id, bool on) {
  const std::optional<uint32_t> bit = BitOf(id);
  if (!bit) return MRL_ST_BAD_ARGUMENT;
  const kernel::InterruptsMasked masked;
  block().update32(wire::WordOfBit(spmi::kInterruptEnable, *bit),
                   base::Bit{*bit % wire::kBitsPerWord}, on);
  return MRL_ST_OK;
}

MRL_status mrl_spmi_interrupt::Attach(mrl_interrupt_id id, mrl_interrupt_handler handler) {
  const std::optional<uint32_t> bit = BitOf(id);
  return bit ? handlers_.Attach(*bit, handler) : MRL_ST_BAD_ARGUMENT;
}

void mrl_spmi_interrupt::SaveEnables() {
  for (uint32_t word = 0; word < spmi::kInterruptWords; ++word) {
    saved_enables_[word] = block().read32(wire::WordAt(spmi::kInterruptEnable, word));
  }
}

void mrl_spmi_interrupt::RestoreEnables() {
  for (uint32_t word = 0; word < spmi::kInterruptWords; ++word) {
    block().write32(wire::WordAt(spmi::kInterruptEnable, word), saved_enables_[word]);
  }
}

MRL_status mrl_spmi_interrupt::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      MRL_TRY(MapRegisters());
      return handlers_.Init();
    case MRL_DEV_IDLE:
      SaveEnables();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      RestoreEnables();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_spmi_interrupt::methods() const {
  using kernel::kMethod;
  using Self = mrl_spmi_interrupt;
  static MRL_METHOD_TABLE kTable[18] = {
      [0] = kMethod<&Self::Control>,    [3] = kMethod<&Self::Dispatch>,
      [4] = kMethod<&Self::Pending>,    [5] = kMethod<&Self::Enable>,
      [7] = kMethod<&Self::Attach>,     [15] = kMethod<&Self::Acknowledge>,
      [17] = kMethod<&Self::IsCurrent>,
  };
  return kTable;
}
