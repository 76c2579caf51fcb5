// The two ways in which log lines reach the host: by reference on the one-way channel "TERMINAL",
// or in the slots of a log buffer that the host supplied at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

/// The slot argument of a line on "TERMINAL".
enum class LogLineType : uint32_t { kPrint = 0, kDebug = 1, kError = 2, kAssert = 3, kLog = 4 };

/// Room for one line on "TERMINAL", with its terminator.
inline constexpr size_t kLogEntrySize = 128;

/// Slot 0 of a log buffer; each later slot holds one terminated line. Equal offsets mean empty.
struct LogBufferHeader {
  uint32_t write_offset;
  uint32_t read_offset;
};

}  // namespace vrn::wire
