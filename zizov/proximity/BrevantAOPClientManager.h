// The other always-on services that follow the proximity state or mode: four slots, each with its
// subscriptions and what it has not yet been sent. Guarded by its own lock, which is also held
// while the service sends them the state event.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/status.h"

struct SPUServiceDescriptor;

namespace proximity {

class BrevantAOPClientManager {
 public:
  static constexpr uint8_t kState = 1 << 0, kMode = 1 << 1;
  static constexpr size_t kSlots = 4;

  [[nodiscard]] spu::Status Add(SPUServiceDescriptor* handle, uint8_t kind);
  void Remove(SPUServiceDescriptor* handle, uint8_t kind);
  unsigned StateSubscribers();
  /// Sends {1, mode} to each mode subscriber when the mode is new to them.
  void ModeChanged(uint8_t mode);
  /// Sends the state event to those that have not had it, or to all of them when it changed.
  /// Answers whether anyone was sent it.
  bool SendState(const spu::proximity::StateEvent& event, uint16_t state);

 private:
  struct Slot {
    SPUServiceDescriptor* handle;
    bool in_use;
    uint8_t subscriptions;
    uint8_t pending;
  };

  mrl_lock lock_{};
  std::array<Slot, kSlots> slots_{};
  uint8_t notified_mode_ = 1;
  uint16_t last_state_ = 0;
  spu::proximity::StateEvent event_{};
};

}  // namespace proximity
