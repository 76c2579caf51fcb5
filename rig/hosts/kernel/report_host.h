// The host's side of endpoint 4. It supplies the report buffer, acknowledges each new channel and
// reads the channels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/wire/ioreport.h"
#include "rig/hosts/kernel/host_buffers.h"
#include "rig/hosts/kernel/mailbox_link.h"

namespace rig {

struct ReportChannel {
  struct Value {
    std::string name;
    uint64_t value = 0;
    uint64_t second_value = 0;  ///< Of a state.
  };

  uint64_t id;
  kernel::wire::ioreport::Kind kind;
  std::string group;
  std::string subgroup;
  uint32_t attributes;
  uint64_t unit;
  bool names_changed;
  std::vector<Value> values;

  /// Of a simple channel.
  uint64_t value() const { return values.front().value; }
  /// The run fails if no state or element has the name.
  const Value& operator[](std::string_view name) const;
};

/// The channels as they were at one moment.
class Report {
 public:
  explicit Report(std::span<const std::byte> buffer);

  const std::vector<ReportChannel>& channels() const { return channels_; }
  /// By its id; by either of its names; by both, in any order. The run fails if there is none.
  const ReportChannel& operator[](uint64_t id) const;
  const ReportChannel& operator[](std::string_view name) const;
  const ReportChannel& operator[](std::string_view name, std::string_view other_name) const;

  /// One line a channel, without the unnamed values that are 0.
  std::string ToString() const;

 private:
  const ReportChannel& Find(base::FunctionRef<bool(const ReportChannel&)> matches,
                            const std::string& what) const;

  std::vector<ReportChannel> channels_;
};

class ReportHost {
 public:
  ReportHost(MailboxLink& link, HostBuffers& buffers);

  /// Asks for fresh values and waits for them.
  Report Refresh(Duration limit = kReplyLimit);
  /// The values as the buffer has them.
  Report Read() const { return Report(buffer_.bytes); }

  const HostBuffer& buffer() const { return buffer_; }
  /// Since the buffer was last set up.
  unsigned announcements() const { return announcements_; }

 private:
  void OnWord(uint64_t word);

  MailboxLink& link_;
  HostBuffers& buffers_;
  HostBuffer buffer_;
  unsigned announcements_ = 0;
  bool refreshed_ = false;
};

}  // namespace rig
