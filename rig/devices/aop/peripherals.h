// The always-on processor's own peripherals beside its core: the power manager, two GPIO blocks,
// the power-wake controls, and the plain register windows that start-up programs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/kernel/gpio.h"
#include "rig/devices/kernel/power_manager.h"
#include "rig/devices/kernel/uart.h"
#include "rig/devices/kernel/wake_gates.h"

namespace rig {

/// The camera processor's doorbell registers: it counts what the hub writes to each, and tells a
/// listener (the camera's side of a board that runs both).
class DoorbellPage : public Storage {
 public:
  using Listener = std::function<void(uint64_t offset, uint64_t value)>;

  DoorbellPage() : Storage(0x1000) {}
  void Write(uint64_t offset, unsigned size, uint64_t value) override {
    Poke(offset, size, value);
    ++rings_[offset];
    if (listener_) listener_(offset, value);
  }
  void OnWrite(Listener listener) { listener_ = std::move(listener); }
  unsigned rings(uint64_t offset) const {
    const auto found = rings_.find(offset);
    return found == rings_.end() ? 0 : found->second;
  }

 private:
  std::map<uint64_t, unsigned> rings_;
  Listener listener_;
};

class AopPeripherals {
 public:
  explicit AopPeripherals(Board& board);

  PowerManager& power_manager() { return power_manager_; }
  GpioController& gpio(size_t block) { return *gpio_.at(block); }
  WakeGates& wake_controls() { return wake_controls_; }
  /// Whether the hub forces the host's processor awake.
  bool HostForcedAwake() const;
  /// One of the plain windows, by its base.
  Storage& window(uint64_t base);
  DoorbellPage& camera_doorbells() { return camera_doorbells_; }
  Uart& uart(size_t index) { return *uarts_.at(index); }
  /// As a cold start finds them.
  void LosePower();

 private:
  struct Window {
    uint64_t base;
    std::unique_ptr<Storage> storage;
  };

  PowerManager power_manager_;
  std::array<std::unique_ptr<GpioController>, 2> gpio_;
  WakeGates wake_controls_;
  std::vector<Window> windows_;
  DoorbellPage camera_doorbells_;
  std::array<std::unique_ptr<Uart>, 3> uarts_;
};

}  // namespace rig
