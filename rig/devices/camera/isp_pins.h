// The ISP's twenty GPIO pins. Pins 0-3 are words of the host interface block, active low (they
// gate the sensors' clocks); pins 4-19 have a word each in the pins' block, bit 0 the level. The
// words keep what is written, also across a loss of the ISP's power; each change of a level is
// told to the listener.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "rig/board/device.h"
#include "rig/devices/camera/host_interface.h"

namespace rig::camera {

class IspPins : public Device {
 public:
  using Listener = std::function<void(unsigned pin, bool high)>;
  static constexpr unsigned kPins = 20;

  IspPins(Bus& bus, HostInterface& host_interface);

  void OnChange(Listener listener) { listener_ = std::move(listener); }
  bool high(unsigned pin) const { return levels_.at(pin); }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Level(unsigned pin, bool high);

  std::array<uint32_t, kPins> words_{};
  std::array<bool, kPins> levels_{};
  Listener listener_;
};

}  // namespace rig::camera
