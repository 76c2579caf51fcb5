// The image's trace events: class 0x86 codes with four 32-bit words, recorded in the kernel's trace
// ring or, with the `DOCK` setting, written to the report FIFO as 32-byte records. A writer keeps
// the mark of its own last failed FIFO write, which its next record carries.
#pragma once

#include <array>
#include <cstdint>

#include "base/wire.h"
#include "kernel/endpoints/trace.h"

class mrl_report_fifo;

namespace k4417pmp {

namespace trace_code {
inline constexpr uint32_t kClassBase = 0x86000000;
/// Codes from here on go to the FIFO when it is in use; telemetry codes below stay in the ring.
inline constexpr uint32_t kFirstFifoCode = 0x86600000;
inline constexpr uint32_t kOverflow = 0x86FF0000;
}  // namespace trace_code

/// What goes through the report FIFO in place of a ring record.
struct FifoTraceRecord {
  base::Le<uint64_t> time;  ///< Timebase ticks.
  base::Le<uint32_t> code;
  base::Le<uint32_t> flags;  ///< `kPreviousWriteFailed` after a failed write.
  base::Le<uint32_t> words[4];

  static constexpr uint32_t kPreviousWriteFailed = 0x00500500;
};
static_assert(sizeof(FifoTraceRecord) == 32);

namespace trace_detail {
/// Null while the traces go to the ring. Visible here so that a ring record costs no extra call.
inline constinit mrl_report_fifo* fifo = nullptr;
}  // namespace trace_detail

/// Where the image's traces go; set once by the start-up.
void TraceUseFifo(mrl_report_fifo* fifo);
/// The report FIFO once the set-up has started it, for the power reports; null before.
void ReportFifoStarted(mrl_report_fifo* fifo);
mrl_report_fifo* ReportFifo();

class TraceWriter {
 public:
  /// Into the FIFO when it is in use and `code` is not below `first_fifo_code`, else the ring.
  void Emit(uint32_t code, const std::array<uint32_t, 4>& words,
            uint32_t first_fifo_code = trace_code::kClassBase) {
    if (trace_detail::fifo == nullptr || code < first_fifo_code) {
      MRL_trace(code, words[0], words[1], words[2], words[3]);
      return;
    }
    EmitToFifo(code, words);
  }

 private:
  void EmitToFifo(uint32_t code, const std::array<uint32_t, 4>& words);

  bool previous_write_failed_ = false;
};

}  // namespace k4417pmp
