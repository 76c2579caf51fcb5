// The co-processor's wrapper: its interrupt unit, which drives the core's IRQ input, and the
// configuration and CPU-control registers, which are plain storage.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/cores/core.h"

namespace rig {

class Wrapper : public Storage {
 public:
  /// Adds both windows to the bus and wires up the core's timers. The mailbox is a model of its
  /// own, inside the first window.
  Wrapper(Core& core, uint64_t base, uint64_t cpu_control_base);

  /// Makes `line` the source of an external line or a wrapper event.
  void Connect(mrl_interrupt_id id, Line& line);
  void SetLevel(mrl_interrupt_id id, bool level);
  /// Latches an external line until the firmware acknowledges it, as a doorbell does.
  void Raise(mrl_interrupt_id id);
  /// Forgets all settings and masks every line, as a deep power state may.
  void LosePower();

  bool IsMasked(mrl_interrupt_id id) const { return SourceOf(id).masked; }
  /// How often the firmware has taken the interrupt.
  uint64_t TimesTaken(mrl_interrupt_id id) const { return SourceOf(id).times_taken; }
  Storage& cpu_control() { return cpu_control_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Source {
    mrl_interrupt_id id = 0;
    bool level = false;
    bool latched = false;
    bool masked = false;
    uint64_t times_taken = 0;
  };

  /// Sources are kept in order of urgency: timers, wrapper events, external lines.
  static constexpr size_t kFirstEvent = 2;
  static constexpr size_t kFirstExternal = kFirstEvent + kernel::wire::kWrapperEventCount;
  static constexpr size_t kSourceCount = kFirstExternal + kernel::wire::kExternalLineCount;

  static size_t IndexOf(mrl_interrupt_id id);
  const Source& SourceOf(mrl_interrupt_id id) const { return sources_[IndexOf(id)]; }
  void Change(size_t index, bool Source::* flag, bool on);
  uint32_t TakeEvent();
  uint32_t MaskWord(uint32_t word) const;
  bool WriteLineBits(uint64_t offset, uint32_t bits);

  Core& core_;
  Storage& cpu_control_;
  std::array<Source, kSourceCount> sources_;
  std::bitset<kSourceCount> requests_;
};

}  // namespace rig
