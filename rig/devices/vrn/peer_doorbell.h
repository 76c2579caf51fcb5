// The door-bell between two co-processors. The sender sets bits through one register, the receiver
// clears them through another, and the interrupt is requested while any is set.
#pragma once

#include <cstdint>
#include <string>

#include "rig/board/bus.h"
#include "rig/board/device.h"

namespace rig {

class PeerDoorbell {
 public:
  /// Both registers read as the pending bits.
  PeerDoorbell(Bus& bus, const std::string& name, uint64_t set_address, uint64_t clear_address) {
    bus.AddDevice(name + " set", set_address, sizeof(uint32_t), set_);
    bus.AddDevice(name + " clear", clear_address, sizeof(uint32_t), clear_);
  }

  Line& interrupt() { return interrupt_; }
  void Ring(uint32_t bits) { Update(pending_ | bits); }
  void Acknowledge(uint32_t bits) { Update(pending_ & ~bits); }

 private:
  class Register : public Device {
   public:
    using Action = void (PeerDoorbell::*)(uint32_t);
    Register(PeerDoorbell& owner, Action action) : owner_(owner), action_(action) {}

    uint64_t Read(uint64_t, unsigned) override { return owner_.pending_; }
    void Write(uint64_t, unsigned, uint64_t value) override { (owner_.*action_)(value); }

   private:
    PeerDoorbell& owner_;
    const Action action_;
  };

  void Update(uint32_t pending) {
    pending_ = pending;
    interrupt_.Set(pending != 0);
  }

  uint32_t pending_ = 0;
  Line interrupt_;
  Register set_{*this, &PeerDoorbell::Ring};
  Register clear_{*this, &PeerDoorbell::Acknowledge};
};

}  // namespace rig
