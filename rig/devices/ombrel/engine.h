// The neural engine's hardware beside the task manager: the engine timer with its time code, the
// power manager's domain words, and the power estimator's blocks, which are plain storage and lose
// their contents with the engine's power. The engine's identity word lies in the host interface
// block that the framework's board already has, so it is given here to be set; the core's reset
// word beside it is the engine's own.
//
//   ombrel::Engine engine(board, image.host_interface(), kPmuBase);
//   image.wrapper().Connect(ExternalInterrupt(4), engine.task_manager().event_interrupt());
#pragma once

#include <array>
#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/ombrel/task_manager.h"

namespace rig::ombrel {

/// Domain d's word at base + 8 d; writing on or off sets the state that its low byte shows.
class PowerManager : public Device {
 public:
  static constexpr size_t kDomains = 5;

  PowerManager(Board& board, uint64_t base, std::function<void(size_t domain, bool on)> changed);

  bool on(size_t domain) const { return on_[domain]; }
  uint64_t switches(size_t domain) const { return switches_[domain]; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  std::function<void(size_t, bool)> changed_;
  std::array<bool, kDomains> on_;
  std::array<uint64_t, kDomains> switches_{};
};

class Engine {
 public:
  /// Identity words of the engines that the firmware knows.
  static constexpr uint32_t kSwitchingDomains = 0x000C103D;  ///< Powers its own domains.
  static constexpr uint32_t kRewinding = 0x000B2007;         ///< Keeps kernels over an abort.
  static constexpr uint32_t kPlain = 0x00111001;
  static constexpr uint32_t kTicksPerMicrosecond = 6;

  Engine(Board& board, Storage& host_interface, uint64_t pmu_base,
         uint32_t identity = kSwitchingDomains);

  TaskManager& task_manager() { return task_manager_; }
  PowerManager& power_manager() { return power_manager_; }
  Storage& estimator() { return estimator_; }
  /// The time code that the engine's timer shows now.
  uint64_t TimeCode() const;
  /// The timer shows `code` now, and counts on from there.
  void SetTimeCode(uint64_t code);
  /// What the timer-frequency register shows, in ticks a microsecond. The timer keeps its rate.
  void SetFrequencyRegister(uint32_t ticks_per_microsecond);
  /// Whether the domains that hold the engine's registers are all on.
  bool powered() const;

 private:
  /// The core's reset word: the core is reset while bit 2 is set.
  class CoreReset : public Device {
   public:
    explicit CoreReset(TaskManager& task_manager) : task_manager_(task_manager) {}
    uint64_t Read(uint64_t, unsigned) override { return word_; }
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    TaskManager& task_manager_;
    uint32_t word_ = 0;
  };

  class TimerBlock : public Device {
   public:
    explicit TimerBlock(const Engine& engine) : engine_(engine) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t, unsigned, uint64_t) override {}

   private:
    const Engine& engine_;
  };

  void DomainChanged();

  Board& board_;
  uint64_t time_code_base_ = 0;
  TimerBlock timer_;
  Storage frequency_;
  Storage estimator_;
  TaskManager task_manager_;
  PowerManager power_manager_;
  CoreReset core_reset_;
};

}  // namespace rig::ombrel
