// The crash log's section of threads: their priorities, states, stacks and backtraces.
#include <algorithm>
#include <array>
#include <string_view>

#include "kernel/arch/exception.h"
#include "kernel/core/thread_record.h"
#include "kernel/endpoints/crashlog.h"

namespace kernel {
namespace {

namespace log = wire::crashlog;

// A deeper backtrace is cut at this many frames. The array for them takes 256 bytes of the stack
// that `WriteThreads` runs on.
constexpr size_t kMostFrames = 32;

log::ThreadRecord Describe(const _mrl_thread& thread) {
  log::ThreadRecord record{
      .index = thread.index,
      .base_priority = thread.base_priority,
      .effective_priority = thread.effective_priority,
      .state = thread.state,
      .wait_object = reinterpret_cast<uintptr_t>(thread.wait_object),
      .stack_size = thread.stack.size(),
      .stack_used = StackBytesUsed(thread.stack),
  };
  // The flag shares the word with the index, so a reader has to mask it off before using the
  // index.
  if (&thread == __mrl_current_thread) record.index |= log::kCurrentThread.mask();
  std::string_view name = thread.name ? thread.name : "";
  // Stops one byte short of the array, whose remaining bytes the initialisation above left zero,
  // so even a cut name ends in a null.
  std::ranges::copy(name.substr(0, sizeof record.name - 1), record.name);
  return record;
}

size_t WriteThreads(void*, std::span<std::byte> space) {
  SectionPayload payload(space);
  for (const _mrl_thread* thread : _mrl_thread_list.slots()) {
    if (!thread) continue;
    log::ThreadRecord record = Describe(*thread);
    // Left uninitialised: only the first `frame_count` entries are read below, and that count
    // stays 0 for the running thread.
    std::array<uint64_t, kMostFrames> frames;
    // The running thread has no saved frame; its stack is a section of its own.
    if (thread != __mrl_current_thread) {
      record.frame_count = static_cast<uint32_t>(
          _mrl_arch_backtrace(&arch::SavedFrame(*thread->context), frames.data(), frames.size()));
    }
    // Record and frames are checked as one, so that a thread is written whole or not at all. With
    // 3 frames, 24 bytes must fit beyond the record itself.
    if (payload.rest().size() < sizeof record + record.frame_count * sizeof(uint64_t)) {
      _mrl_crashlog_mark_truncated();
      break;
    }
    payload.Append(record);
    for (const uint64_t frame : std::span(frames).first(record.frame_count)) payload.Append(frame);
  }
  return payload.size();
}

}  // namespace

void RegisterThreadDump() {
  MRL_crashlog_register_handler(log::kThreadsSection.tag, log::kThreadsSection.version,
                                WriteThreads, nullptr);
}

}  // namespace kernel
