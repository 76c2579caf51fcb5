/*
 * Waits for finished operations of the task manager and, when one lies inside an expected output
 * buffer, overwrites that whole buffer with the program's canned bytes. Each Expect serves one
 * operation.
 */
#include "rig/devices/ombrel/canned_outputs.h"

#include <algorithm>

namespace rig::ombrel {

CannedOutputs::CannedOutputs(Bus& bus, TaskManager& task_manager)
    : bus_(bus), task_manager_(task_manager) {
  task_manager_.OnOperationDone(
      [this](uint64_t output, uint32_t length) { OperationDone(output, length); });
}

// The callback captures this, so it must not outlive the object.
CannedOutputs::~CannedOutputs() { task_manager_.OnOperationDone(nullptr); }

void CannedOutputs::Set(uint32_t program, std::vector<std::byte> bytes, std::byte fill) {
  answers_[program] = {std::move(bytes), fill};
}

void CannedOutputs::Clear(uint32_t program) { answers_.erase(program); }

void CannedOutputs::Expect(uint32_t program, uint64_t address, uint64_t size) {
  expected_[address] = {program, size};
}

uint64_t CannedOutputs::written(uint32_t program) const {
  const auto found = written_.find(program);
  return found == written_.end() ? 0 : found->second;
}

void CannedOutputs::OperationDone(uint64_t output, uint32_t length) {
  // upper_bound gives the first buffer that starts after output, so the one before it is the only
  // candidate: with buffers at 0x1000 and 0x2000, output 0x1800 leads to 0x1000.
  auto found = expected_.upper_bound(output);
  if (found == expected_.begin()) return;
  --found;
  const uint64_t start = found->first;
  const Expected expected = found->second;
  if (output - start + length > expected.size) return;
  // Used up even if the program has no canned answer.
  expected_.erase(found);
  const auto answer = answers_.find(expected.program);
  if (answer == answers_.end()) return;
  const std::span<std::byte> bytes = bus_.Bytes(start, expected.size);
  const size_t canned = std::min(answer->second.bytes.size(), bytes.size());
  std::copy_n(answer->second.bytes.begin(), canned, bytes.begin());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(canned), bytes.end(), answer->second.fill);
  ++written_[expected.program];
}

}  // namespace rig::ombrel
