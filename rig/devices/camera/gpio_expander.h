// The camera's GPIO expander with its buck regulator, on I2C with two-byte register addresses:
// two set-up registers, the level of its one output (GPIO 0), and BUCK0's voltage code with its
// read-back. The plain face refuses reads, as an expander that is still starting does.
#pragma once

#include <cstdint>
#include <functional>

#include "rig/devices/buses/slave.h"

namespace rig::camera {

class GpioExpander : public I2cRegisterChip {
 public:
  GpioExpander();

  /// Hears GPIO 0's level and BUCK0's voltage in mV (a float: the steps are 7.5 mV).
  void OnOutput(std::function<void(bool level)> listener) { output_ = std::move(listener); }
  void OnVoltage(std::function<void(double millivolts)> listener) {
    voltage_ = std::move(listener);
  }
  /// The next `count` reads go unacknowledged.
  void RefuseNextReads(unsigned count = 1) { refused_reads_ = count; }

  bool level() const { return level_; }
  double millivolts() const;

  bool Start(bool read) override;

 protected:
  void WriteRegister(uint32_t address, uint8_t value) override;
  uint8_t ReadRegister(uint32_t address) override;

 private:
  std::function<void(bool)> output_;
  std::function<void(double)> voltage_;
  unsigned refused_reads_ = 0;
  bool level_ = false;
  uint8_t code_ = 0;
};

}  // namespace rig::camera
