// What a framework image has logged, on "TERMINAL" or into a log buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rig/hosts/vrn/host_channel.h"
#include "vrn/wire/log.h"

namespace rig {

class HostLog {
 public:
  /// One call of the logger: often a line, but it may be part of one or several.
  struct Entry {
    vrn::wire::LogLineType type;
    std::string text;
  };

  /// Whole lines also go to the board's log, under `source`.
  HostLog(Board& board, HostMemory& memory, std::string source);

  const std::vector<Entry>& entries() const { return entries_; }
  /// All entries, joined.
  const std::string& text() const { return text_; }
  bool Contains(std::string_view part) const { return text_.contains(part); }
  void Clear();

  /// Takes the entry that a slot of "TERMINAL" refers to.
  void Receive(const Slot& slot);
  /// Consumes the unread slots of a log buffer.
  void DrainBuffer(uint32_t address, uint32_t size, uint32_t slot_size);

 private:
  void Add(vrn::wire::LogLineType type, uint32_t address, uint32_t capacity);

  Board& board_;
  HostMemory& memory_;
  const std::string source_;
  std::vector<Entry> entries_;
  std::string text_;
  std::string open_line_;
};

}  // namespace rig
