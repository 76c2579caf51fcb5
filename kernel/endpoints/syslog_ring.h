// A ring of system-log entries, in the firmware's memory or the host's.
//
// Writers exclude each other. The host frees entries in any order, from the receive interrupt. The
// indexes are private: whatever the host writes into the ring cannot lead outside it.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/wire/syslog.h"

namespace kernel {

struct LogLine {
  uint32_t level_word;
  const char* file;
  int line;
  const char* format;
  va_list* arguments;
};

class SyslogRing {
 public:
  static constexpr size_t SizeFor(uint32_t count, uint32_t text_size) {
    return count * (sizeof(wire::syslog::EntryHeader) + text_size);
  }

  /// Starts an empty ring in `memory`, which holds at least `SizeFor` bytes.
  void Prepare(std::span<std::byte> memory, uint32_t count, uint32_t text_size);
  void Reset();
  void Forget();

  bool exists() const { return count_ != 0; }
  bool is_empty() const { return read_ == write_; }
  bool is_full() const { return Next(write_) == read_; }
  uint32_t read_index() const { return read_; }
  uint32_t write_index() const { return write_; }
  uint32_t Next(uint32_t index) const { return index + 1 < count_ ? index + 1 : 0; }

  /// Formats the line into the next entry and answers its index. The ring must not be full.
  uint32_t Write(const LogLine& line);
  /// Ignores an index that is out of range.
  void Free(uint64_t index);
  /// Moves the entries of `staging` into this empty ring, as far as they fit.
  void TakeEntriesOf(SyslogRing& staging);

 private:
  std::span<std::byte> entry(uint32_t index) const;
  wire::syslog::EntryHeader& header(uint32_t index) const;

  std::span<std::byte> memory_;
  uint32_t count_ = 0;
  uint32_t text_size_ = 0;
  std::atomic<uint32_t> read_ = 0;
  std::atomic<uint32_t> write_ = 0;
};

}  // namespace kernel
