// The power-state manager "ap_force_wake": it keeps the host's processor forced awake while any
// host endpoint holds a reference, counting references per client.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "zizov/wire/status.h"

namespace spu {

/// Hands out client ids 0 to limit - 1. Taking one more stops the processor.
class ClientIdManager {
 public:
  constexpr explicit ClientIdManager(uint64_t limit) : limit_(limit) {}
  uint8_t Take();
  /// How many have been handed out.
  uint64_t handedOut() const { return next_; }

 private:
  uint64_t next_ = 0;
  const uint64_t limit_;
};

class PowerStateManager {
 public:
  static constexpr uint8_t kClients = 15;
  using PowerStateFunction = Status (*)(bool on);

  constexpr PowerStateManager(const char* name, PowerStateFunction function)
      : name_(name), function_(function) {}

  void NetRefCount(uint32_t client, bool on);
  ClientIdManager& clientIds() { return client_ids_; }
  /// Under the lock.
  int8_t CountOf(uint32_t client);
  base::Micros onDuration() const { return on_duration_; }
  base::Micros offDuration() const { return off_duration_; }
  const char* name() const { return name_; }

 private:
  void CountClient(uint32_t client, bool on);

  mrl_lock lock_;
  int8_t net_ref_count_ = 0;
  const char* const name_;
  const PowerStateFunction function_;
  base::Micros on_duration_{};
  base::Micros off_duration_{};
  base::Micros last_on_{};
  base::Micros last_off_{};
  ClientIdManager client_ids_{kClients};
  int8_t counts_[kClients] = {};
};

/// Null until the platform is built.
PowerStateManager* SPU_ap_force_wake();

namespace force_wake {
inline bool Exists() { return SPU_ap_force_wake() != nullptr; }
uint8_t TakeClientId();
void NetReference(uint32_t client, bool on);
}  // namespace force_wake

}  // namespace spu
