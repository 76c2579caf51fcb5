// The core that runs the real, bare-metal image in QEMU, at EL1 under a monitor.
//
// The image reaches RAM directly. Registers, timers and waits trap to here and take their virtual
// time as they do natively; interrupts change only while the image stands still in such a trap. One
// QEMU process serves all of the core's boots.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rig/cores/core.h"
#include "rig/cores/emulator/debugger.h"
#include "rig/cores/emulator/monitor.h"
#include "rig/cores/emulator/rewriter.h"

namespace rig {

class EmulatedCore final : public Core {
 public:
  EmulatedCore(Board& board, ImageInfo image, std::string path);
  ~EmulatedCore() override;

 private:
  // Core.
  void LoadImage() override;
  void Reset(uint64_t argument) override { reset_argument_ = argument; }
  void OnIrq(bool) override {}
  std::string DescribeThreads() override;
  void Run() override;

  void RunToNextTrap();
  void ServeTrap();
  void ServeRewrittenInstruction();
  void ServeAccess();
  uint64_t FaultBusAddress();
  uint64_t GeneralRegister(unsigned number);
  void SetGeneralRegister(unsigned number, uint64_t value);

  std::vector<uint64_t> CallSites();
  std::optional<uint64_t> Peek(uint64_t address);
  uint64_t AsLinked(uint64_t address) const;
  std::string DescribeLastException();

  std::unique_ptr<emulator::Debugger> debugger_;  // Outlives QEMU, so that gdb sees it end.
  emulator::Monitor monitor_;
  emulator::Rewriter rewriter_;
  std::span<std::byte> ram_;

  /// Set while a reset is due.
  std::optional<uint64_t> reset_argument_;
  /// The instruction at which the image stands.
  uint64_t site_ = 0;
};

}  // namespace rig
