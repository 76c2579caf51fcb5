// One I/O-reporting channel: how its record is laid out and filled.
//
// The host can write to the record, so nothing that steers the firmware is ever read back from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/intrusive_list.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/wire/ioreport.h"

namespace kernel {

/// Where a channel's values come from.
struct ReportSource {
  wire::ioreport::Kind kind;
  uint32_t value_count;
  union {  // By `kind`.
    mrl_ioreport_simple_callback simple;
    mrl_ioreport_state_callback state;
    mrl_ioreport_array_callback array;
  };
  void* argument;

  size_t record_size() const;
};

class ReportChannel {
 public:
  /// Writes the record's fixed part into `record`, which has the source's record size.
  ReportChannel(const mrl_ioreport_descriptor& descriptor, const ReportSource& source,
                std::span<std::byte> record);

  uint64_t id() const { return id_; }

  void Refresh() const;
  MRL_status SetNames(uint32_t first_index, std::span<const char* const> names) const;

  base::ListLink<ReportChannel> link;

 private:
  template <typename Value>
  std::span<Value> values() const {
    return {reinterpret_cast<Value*>(record_ + 1), source_.value_count};
  }

  const uint64_t id_;
  const ReportSource source_;
  wire::ioreport::Channel* const record_;
};

}  // namespace kernel
