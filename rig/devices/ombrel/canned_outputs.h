// The engine model's canned answers: for a built-in program, the bytes that its output buffer
// holds once a call's toy operation has run, the program's fill byte over the rest of the buffer.
// The engine knows no program by its id: whoever sees a call cross to the engine names the output
// buffer that the call gives the program (Expect), and the first toy operation that writes inside
// that buffer then leaves the canned bytes over all of it. A program without canned bytes keeps
// what the toy operation wrote.
//
//   CannedOutputs canned(board.bus(), task_manager);
//   canned.Set(9, {}, std::byte{0x80});       // the detector's output all 0x80
//   canned.Expect(9, output_address, output_size);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rig/board/bus.h"
#include "rig/devices/ombrel/task_manager.h"

namespace rig::ombrel {

class CannedOutputs {
 public:
  CannedOutputs(Bus& bus, TaskManager& task_manager);
  ~CannedOutputs();
  CannedOutputs(const CannedOutputs&) = delete;
  CannedOutputs& operator=(const CannedOutputs&) = delete;

  /// From now on `program`'s output holds `bytes` from its start, and `fill` after them.
  void Set(uint32_t program, std::vector<std::byte> bytes, std::byte fill);
  /// `program` keeps what the toy operation writes.
  void Clear(uint32_t program);
  /// A call of `program` writes its output to `size` bytes at bus address `address`.
  void Expect(uint32_t program, uint64_t address, uint64_t size);

  /// How many calls of `program` got the canned bytes.
  uint64_t written(uint32_t program) const;

 private:
  struct Answer {
    std::vector<std::byte> bytes;
    std::byte fill;
  };
  struct Expected {
    uint32_t program;
    uint64_t size;
  };

  void OperationDone(uint64_t output, uint32_t length);

  Bus& bus_;
  TaskManager& task_manager_;
  std::map<uint32_t, Answer> answers_;
  std::map<uint64_t, Expected> expected_;  ///< By the output's address.
  std::map<uint32_t, uint64_t> written_;
};

}  // namespace rig::ombrel
