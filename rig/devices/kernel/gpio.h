// A GPIO controller with the wires on its pins. A pin that nobody drives follows its pull.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/dev/wire/gpio.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class GpioController : public Storage {
 public:
  GpioController(Board& board, const std::string& name, uint64_t base);

  /// Drives a pin from outside; an empty level lets go of it.
  void Drive(uint32_t pin, std::optional<bool> level);
  /// Lets a chip's output drive the pin.
  void Connect(uint32_t pin, Line& line);
  /// The level on the pin, for a chip that listens to it.
  Line& wire(uint32_t pin) { return pins_.at(pin).wire; }
  /// The same while the pin is given to a peripheral, and low otherwise: for trigger inputs.
  Line& peripheral_input(uint32_t pin) { return pins_.at(pin).peripheral_input; }
  Line& interrupt(uint32_t group) { return interrupts_.at(group); }
  uint32_t PinRegister(uint32_t pin) const;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Pin {
    std::optional<bool> driven;
    Line wire;
    Line peripheral_input;
  };

  bool LevelOf(uint32_t pin) const;
  void Evaluate(uint32_t pin);
  void UpdateInterrupt(uint32_t group);

  std::array<Pin, kernel::wire::gpio::kPinCount> pins_;
  std::array<Line, kernel::wire::gpio::kGroupCount> interrupts_;
};

}  // namespace rig
