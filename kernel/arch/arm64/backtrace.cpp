// The frame-pointer walk. It runs on damaged stacks, so it reads nothing without checking it first.
#include <optional>
#include <utility>

#include "base/wire.h"
#include "kernel/arch/arm64/assembly.h"
#include "kernel/arch/port.h"
#include "kernel/core/vm.h"

namespace kernel::arch {
namespace {

using wire::BacktraceMarker;

constexpr uint64_t kInstructionSize = 4;

struct FrameRecord {
  uint64_t caller_frame;
  uint64_t return_address;
};

bool IsBottom(uint64_t frame_pointer) {
  return (frame_pointer & ~uint64_t{0xFF}) == BOTTOM_FRAME_POINTER;
}

std::optional<FrameRecord> ReadRecord(uint64_t frame_pointer) {
  const hal::Address first(frame_pointer);
  if (frame_pointer < kInstructionSize || !_mrl_vm_is_normal_mapped(first) ||
      !_mrl_vm_is_normal_mapped(first + sizeof(FrameRecord) - 1)) {
    return std::nullopt;
  }
  return base::Load<FrameRecord>(
      {reinterpret_cast<const std::byte*>(frame_pointer), sizeof(FrameRecord)});
}

}  // namespace

size_t WalkStack(const wire::RegisterFrame* frame, std::span<uint64_t> entries) {
  size_t used = 0;
  // One entry always stays free for a marker.
  const auto end_with = [&](BacktraceMarker marker) {
    entries[used] = std::to_underlying(marker);
    return used + 1;
  };

  auto frame_pointer = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  if (frame != nullptr) {
    entries[used++] = frame->elr;
    frame_pointer = frame->x[wire::RegisterFrame::kFramePointer];
  }

  while (!IsBottom(frame_pointer)) {
    if (frame_pointer == 0) return end_with(BacktraceMarker::kNullFramePointer);
    const std::optional<FrameRecord> record = ReadRecord(frame_pointer);
    if (!record) return end_with(BacktraceMarker::kUnmappedFrame);
    if (IsBottom(record->caller_frame)) break;
    if (used + 1 == entries.size()) return end_with(BacktraceMarker::kNoRoom);

    // An odd entry marks a call site that is not code.
    const uint64_t call_site = record->return_address - kInstructionSize;
    const bool is_code = _mrl_vm_is_executable(hal::Address(call_site));
    entries[used++] = is_code ? call_site : call_site + 1;
    if (!is_code) return end_with(BacktraceMarker::kNotExecutable);
    frame_pointer = record->caller_frame;
  }
  return used;
}

}  // namespace kernel::arch
