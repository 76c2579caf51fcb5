// A route: one pair of mailboxes and the endpoints that share it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "kernel/dev/mailbox.h"
#include "kernel/endpoints/config.h"
#include "kernel/endpoints/endpoint.h"
#include "kernel/endpoints/message_log.h"

namespace kernel {

class Route {
 public:
  Route(uint32_t number, Mailbox128& inbox, Mailbox128& outbox)
      : number_(number), inbox_(inbox), outbox_(outbox), type_(inbox.route_type()) {}
  ~Route();

  /// Makes an endpoint, stopped, for each row.
  MRL_status Build(std::span<const mrl_mbi_endpoint_config> table);

  MRL_status Start();
  void Stop();
  bool is_started() const { return started_.load(std::memory_order_acquire); }
  /// Discards what the host has sent and the receive interrupt has not taken yet.
  MRL_status FlushInbox() { return inbox_.Control(MRL_MAILBOX_FLUSH); }

  /// Null for any number that has no row.
  Endpoint* endpoint(uint32_t number) const {
    return number < endpoints_.size() ? endpoints_[number] : nullptr;
  }
  uint32_t highest_endpoint() const { return endpoints_.size() - 1; }
  /// Bit e is set for each endpoint e below 64.
  uint64_t endpoint_bitmap() const { return bitmap_; }

  MRL_status Send(uint8_t endpoint, uint64_t message, base::Micros timeout);

  MessageLog& log() { return log_; }
  size_t _mrl_mbi_crashlog_section(std::span<std::byte> space) const;

 private:
  /// Entries taken in one interrupt, which bounds the time spent with interrupts masked.
  static constexpr size_t kBatchSize = 8;

  void _mrl_mbi_receive_interrupt();
  void Dispatch(uint32_t endpoint, uint64_t message);
  bool has_word_format() const;

  const uint32_t number_;
  Mailbox128& inbox_;
  Mailbox128& outbox_;
  const RouteType type_;
  std::span<Endpoint*> endpoints_;
  uint64_t bitmap_ = 0;
  MessageLog log_;
  std::atomic<bool> started_ = false;
  bool dropped_stray_message_ = false;  ///< For whoever examines the system.
};

}  // namespace kernel

/// Null where a route was never built.
extern std::array<kernel::Route*, 8> mbi_routes;
