// The rig's end of the EL2 monitor (monitor.S), and the QEMU process that runs it.
//
// The image runs only inside Run(). All memory is anonymous and shared by descriptor, so nothing is
// left in the file system however the rig ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "rig/board/bus.h"
#include "rig/cores/emulator/child_process.h"
#include "rig/cores/emulator/descriptor.h"
#include "rig/cores/emulator/polling_policy.h"
#include "rig/cores/emulator/slot.h"
#include "rig/cores/emulator/stage2_tables.h"

namespace rig::emulator {

class Monitor {
 public:
  struct Options {
    /// What the image reads as MIDR_EL1.
    uint64_t processor_id;
    /// A listening socket. With one, QEMU waits there for gdb and the heartbeat is off.
    std::optional<int> debugger_socket;
  };

  /// Starts QEMU, without waiting for it.
  explicit Monitor(Bus& bus, const Options& options);

  /// Has the next Run() start from the power-on state at `entry`, with `argument` in x0.
  void Reset(uint64_t entry, uint64_t argument);

  /// Runs the image until it traps, or until the heartbeat finds it busy. It sees the bus's
  /// RAM as it is now.
  Cause Run(bool irq, bool fiq);

  /// The image's registers and the last trap's syndrome. Changes take effect in the next Run().
  Slot& slot() { return slot_; }

  /// The bus address that the image reads at `address`, if it is mapped.
  std::optional<uint64_t> Translate(uint64_t address);

  ImageException LastException();

  std::chrono::nanoseconds ProcessorTime() const { return qemu_->ProcessorTime(); }

 private:
  struct Unmap {
    void operator()(std::byte* memory) const;
  };

  void MapRam();
  void Exchange(Command command);
  void AwaitRequest();
  bool HasRequest() const;
  bool PollForRequest() const;
  void SleepUntilRequest();

  Bus& bus_;
  /// The bus's generation that the tables show.
  uint64_t mapped_generation_ = 0;
  Descriptor memory_file_;
  std::unique_ptr<std::byte, Unmap> memory_;
  Slot& slot_;
  Stage2Tables tables_;
  Descriptor to_monitor_;
  Descriptor from_monitor_;
  /// Held open so that ringing a QEMU that has died is no SIGPIPE.
  Descriptor monitors_end_;
  PollingPolicy policy_;
  uint32_t answers_ = 0;
  Command next_command_ = Command::kResume;
  std::optional<ChildProcess> qemu_;
};

}  // namespace rig::emulator
