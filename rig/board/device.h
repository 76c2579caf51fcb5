// The face that a hardware model shows to the bus, and the wires between models.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace rig {

/// A block of registers. `offset` counts from the block's base; `size` is 1, 2, 4 or 8 bytes. A
/// model calls Fail() for an access that the hardware would not answer.
class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device() = default;

  virtual uint64_t Read(uint64_t offset, unsigned size) = 0;
  virtual void Write(uint64_t offset, unsigned size, uint64_t value) = 0;
};

/// A level on a wire, such as an interrupt request. The model that drives it owns it.
class Line {
 public:
  using Listener = std::function<void(bool level)>;

  /// The listener hears every change, and a level that is high already.
  void Connect(Listener listener) {
    listener_ = std::move(listener);
    if (level_) listener_(true);
  }

  bool level() const { return level_; }

  void Set(bool level) {
    if (std::exchange(level_, level) != level && listener_) listener_(level);
  }

  void Pulse() {
    Set(true);
    Set(false);
  }

 private:
  Listener listener_;
  bool level_ = false;
};

}  // namespace rig
