// The crash log: what the host reads when the co-processor has stopped, or when it asks.
//
// Kernel parts and drivers add sections by registering writers. A writer runs with interrupts
// masked, in any context, on a system that may be damaged: it must not block, allocate or log.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "kernel/status.h"
#include "kernel/wire/crashlog.h"
#include "kernel/wire/register_frame.h"

using mrl_crash_kind = kernel::wire::crashlog::Kind;

/// Fills the start of `space` and answers how many bytes it wrote; none omits the section.
using mrl_crashlog_writer = size_t (*)(void* argument, std::span<std::byte> space);

/// Appends a section to every later log. Registering the very same one again changes nothing.
MRL_status MRL_crashlog_register_handler(uint32_t tag, uint32_t version, mrl_crashlog_writer writer,
                                         void* argument);

/// For a writer that had to leave something out. Does nothing outside a crash log.
void _mrl_crashlog_mark_truncated();

/// Gives the log a buffer of the image's own, for images whose host supplies none.
MRL_status MRL_crashlog_init();

/// Makes `buffer` the crash buffer; an empty one removes it.
MRL_status _mrl_crashlog_set_buffer(std::span<std::byte> buffer);

/// Writes a log and tells the host; halting is up to the caller. The frame and the format may be
/// null. `MRL_ST_NOT_INITIALIZED` without a buffer.
MRL_status _mrl_crashlog_write(mrl_crash_kind kind, const kernel::wire::RegisterFrame* frame,
                               const char* format = nullptr, va_list* arguments = nullptr);

/// The kind of the recorded crash; an unclassified exception reads as none.
mrl_crash_kind MRL_crashlog_get_crashlog_type();

/// The registers of the recorded crash and their size, or null.
const kernel::wire::RegisterFrame* _crashlog_get_exception_frame(size_t* length);

namespace kernel {

/// Helps a section writer to append records, which need not be aligned.
class SectionPayload {
 public:
  explicit SectionPayload(std::span<std::byte> space) : space_(space) {}

  /// False, and the log marked truncated, when the record does not fit.
  template <typename Record>
  bool Append(const Record& record) {
    if (rest().size() < sizeof record) {
      _mrl_crashlog_mark_truncated();
      return false;
    }
    std::memcpy(rest().data(), &record, sizeof record);
    size_ += sizeof record;
    return true;
  }

  std::span<std::byte> rest() const { return space_.subspan(size_); }
  size_t size() const { return size_; }

 private:
  std::span<std::byte> space_;
  size_t size_ = 0;
};

}  // namespace kernel
