// The host's side of endpoint 2. It supplies the ring, copies each line to the board's log and
// acknowledges it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "rig/board/timer.h"
#include "rig/hosts/kernel/host_buffers.h"
#include "rig/hosts/kernel/mailbox_link.h"

namespace rig {

struct SyslogLine {
  unsigned level;
  std::string origin;  ///< "file:line"
  std::string text;
  bool truncated;
};

class SyslogHost {
 public:
  /// `source` names the image in the board's log.
  SyslogHost(MailboxLink& link, HostBuffers& buffers, std::string source);

  const std::vector<SyslogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  void AwaitLine(std::string_view text, Duration limit = kReplyLimit);

  /// How long the host takes over each entry before it reads and acknowledges it.
  void SetReadTime(Duration time) { read_time_ = time; }
  /// The most entries that were ever announced and not yet acknowledged.
  size_t most_outstanding() const { return most_outstanding_; }

  void Reset();

 private:
  void OnWord(uint64_t word);
  void ReadOldest();
  SyslogLine ReadEntry(uint64_t index) const;

  MailboxLink& link_;
  HostBuffers& buffers_;
  const std::string source_;
  HostBuffer ring_;
  uint32_t entry_count_ = 0;
  uint32_t text_size_ = 0;
  Duration read_time_ = 1us;
  Timer reader_;
  std::deque<uint64_t> outstanding_;
  size_t most_outstanding_ = 0;
  std::vector<SyslogLine> lines_;
};

}  // namespace rig
