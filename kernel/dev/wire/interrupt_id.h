// Interrupt ids, as the event register of an interrupt unit reports them.
#pragma once

#include <cstdint>

#include "base/bits.h"

using mrl_interrupt_id = uint32_t;

namespace kernel::wire {

namespace interrupt_id {
inline constexpr base::Field kLine{.shift = 0, .width = 10};
inline constexpr base::Field kClass{.shift = 16, .width = 3};
}  // namespace interrupt_id

enum class InterruptClass : uint32_t { kExternal = 1, kWrapperEvent = 4, kLocalTimer = 7 };

inline constexpr uint32_t kExternalLineCount = 128;
inline constexpr uint32_t kWrapperEventCount = 12;
inline constexpr uint32_t kLocalTimerLineCount = 16;

constexpr mrl_interrupt_id InterruptId(InterruptClass kind, uint32_t line) {
  return static_cast<uint32_t>(kind) << interrupt_id::kClass.shift | line;
}
constexpr mrl_interrupt_id ExternalInterrupt(uint32_t line) {
  return InterruptId(InterruptClass::kExternal, line);
}
constexpr mrl_interrupt_id WrapperEvent(uint32_t line) {
  return InterruptId(InterruptClass::kWrapperEvent, line);
}
constexpr mrl_interrupt_id LocalTimerInterrupt(uint32_t line) {
  return InterruptId(InterruptClass::kLocalTimer, line);
}
constexpr InterruptClass ClassOf(mrl_interrupt_id id) {
  return static_cast<InterruptClass>(interrupt_id::kClass.in(id));
}
constexpr uint32_t LineOf(mrl_interrupt_id id) { return interrupt_id::kLine.in(id); }

/// The processor's physical timer, which the decrementer drives.
inline constexpr mrl_interrupt_id kDecrementerInterrupt = LocalTimerInterrupt(0);

}  // namespace kernel::wire
