// The always-on processor's own peripherals beside its core: the power manager, two GPIO blocks,
// the power-wake controls, and the plain register windows that start-up programs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/kernel/gpio.h"
#include "rig/devices/kernel/power_manager.h"
#include "rig/devices/kernel/wake_gates.h"

namespace rig {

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
};

}  // namespace rig
