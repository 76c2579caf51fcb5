// The last few messages of a route, both ways, for the crash log.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "kernel/endpoints/crashlog.h"
#include "kernel/wire/crashlog.h"

namespace kernel {

class MessageLog {
 public:
  using Direction = wire::crashlog::Direction;

  /// Until this has succeeded the log records nothing.
  MRL_status Create(uint32_t capacity);

  /// Any context: each caller claims a slot of its own.
  void _mrl_mbi_log_message(Direction direction, uint64_t message, uint32_t endpoint);

  /// Appends the entries, oldest first, as far as they fit.
  void Dump(SectionPayload& payload) const;

  /// Bit (endpoint mod 32) is set for each endpoint that is logged.
  uint32_t endpoint_mask() const { return endpoint_mask_; }

 private:
  std::span<wire::crashlog::LoggedMessage> entries_;
  std::atomic<uint32_t> written_ = 0;
  uint32_t endpoint_mask_ = 0;
};

}  // namespace kernel
