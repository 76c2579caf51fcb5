// One channel of the model of a sensor control module: what asks for a run, and the ring in memory
// that takes its samples. The module does the running.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kernel/dev/wire/scm.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig {

class ScmChannel {
 public:
  /// `changed` is called when the channel comes to want a run without a register access.
  ScmChannel(Board& board, std::function<void()> changed);

  uint32_t Read(uint32_t offset) const;
  void Write(uint32_t offset, uint32_t value);
  void SetTriggerInput(bool level);

  bool WantsRun() const;
  /// Answers the program's words.
  std::vector<uint32_t> BeginRun();
  /// Stores the sample of a run that went well.
  void EndRun(std::span<const uint32_t> sample);
  /// A single run stays pending.
  void AbortRun();

  bool HasDataEvent() const;
  bool HasType1Event() const;
  kernel::wire::scm::BusDescriptor Descriptor() const;
  uint32_t chip_selects() const;
  uint64_t runs() const { return runs_; }

 private:
  uint32_t Register(uint32_t offset) const { return registers_.Peek32(offset); }
  uint64_t Address(uint32_t offset) const { return registers_.Peek64(offset); }
  bool Control(base::Bit bit) const;
  bool IsExternal() const;
  void WriteControl(uint32_t value);
  void RestartPeriod();
  void OnPeriod();
  void SenseTrigger();
  /// Something asked for a run: the period, the trigger, a single run or a chain's next program.
  void NoteEvent();

  uint32_t Stride() const;
  uint64_t RingBytes() const;
  uint64_t SamplesHeld() const;
  void Store(std::span<const uint32_t> sample);

  Board& board_;
  std::function<void()> changed_;
  Storage registers_;
  Timer period_timer_;
  base::Ticks next_period_;
  bool trigger_input_ = false;
  bool trigger_active_ = false;
  bool requested_ = false;  ///< By the period or the trigger.
  bool single_run_ = false;
  bool running_ = false;
  bool serving_single_run_ = false;
  uint32_t element_ = 0;     ///< Of a chain of external programs.
  uint64_t event_time_ = 0;  ///< The counter when the latest run was asked for.
  bool overrun_ = false;
  bool full_ = false;
  bool event_without_ring_ = false;
  uint64_t runs_ = 0;
};

}  // namespace rig
