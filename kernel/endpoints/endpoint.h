// One endpoint of a route: whether the host has started it, and where its messages go.
//
// The receive interrupt is the only writer of the queue. Endpoints are never freed once their route
// is built.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/core/queue.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/config.h"
#include "kernel/endpoints/mbi.h"

namespace kernel {

class Endpoint {
 public:
  explicit Endpoint(const mrl_mbi_endpoint_config& config) : config_(config) {}
  ~Endpoint();
  MRL_status Init();

  bool is_started() const { return started_.load(std::memory_order_acquire); }
  /// Either way the waiting senders look again. Any context.
  void SetStarted(bool started);
  /// False when the time runs out first.
  bool WaitUntilStarted(const Timeout& timeout);

  void Attach(mrl_endpoint_handler handler, void* argument);
  void Detach() { detached_ = true; }
  void Replay();

  /// From the receive interrupt. A full queue is fatal.
  void Deliver(uint64_t message);
  MRL_status Receive(uint64_t* message, base::Micros timeout);

 private:
  bool Offer(uint64_t message) const { return handler_ && handler_(argument_, message); }
  void Enqueue(uint64_t message);
  MRL_status Take(uint64_t* message, base::Micros timeout);

  const mrl_mbi_endpoint_config& config_;
  _mrl_queue queue_;
  mrl_endpoint_handler handler_ = nullptr;
  void* argument_ = nullptr;
  std::atomic<bool> started_ = false;
  std::atomic<bool> detached_ = false;
  bool overflowed_ = false;  ///< For whoever examines the stopped system.
};

}  // namespace kernel
