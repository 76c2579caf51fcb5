// The probe's side of a board: its core, its RAM and its one device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hal/tests/probe/wire/probe.h"
#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/cores/core.h"

namespace probe {

class ProbeBoard final : private rig::Device {
 public:
  static constexpr uint64_t kMidr = 0x760F'0150, kAidr = 0xC;

  explicit ProbeBoard(rig::Board& board);

  rig::Core& core() { return *core_; }

  /// Resets the core into `job`.
  void Start(Job job);
  /// Runs until the job is over, and answers what it reported.
  std::vector<uint64_t> Finish(rig::Duration limit = std::chrono::seconds(10));
  std::vector<uint64_t> Do(Job job);

  uint64_t reads() const { return reads_; }

 private:
  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;
  void SetPending(base::Bit source, bool level);
  void Print(char letter);

  rig::Board& board_;
  std::unique_ptr<rig::Core> core_;
  rig::Timer work_;
  uint32_t pending_ = 0;
  uint64_t reads_ = 0;
  std::string line_;
  std::vector<uint64_t> reports_;
  bool done_ = false;
};

}  // namespace probe
