// The always-on processor's buses: two I2C masters and an SPI master, each behind a sensor control
// module, a third I2C master that software drives directly, the DMA shim and the SPMI master, with
// the chips that hang on them.
#pragma once

#include "rig/devices/aop/temperature_chip.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/i2c_master.h"
#include "rig/devices/kernel/scm.h"
#include "rig/devices/kernel/shim.h"
#include "rig/devices/kernel/spmi_master.h"
#include "rig/devices/kernel/wrapper.h"

namespace rig {

class AopBuses {
 public:
  /// The projector's temperature chip, at this address on I2C bus 0, answers the board's
  /// presence test with its identity.
  static constexpr uint8_t kTemperatureChipAddress = 0x33;

  explicit AopBuses(Board& board);

  /// Hands the devices' interrupt lines to the processor.
  void Connect(Wrapper& wrapper);

  /// Buses 0 and 1 are behind the modules; bus 2 is the third master's.
  I2cBus& i2c(size_t bus) { return i2c_masters_.at(bus)->bus(); }
  I2cMaster& i2c_master(size_t bus) { return *i2c_masters_.at(bus); }
  Scm& scm(size_t index) { return *scms_.at(index); }
  SpmiMaster& spmi() { return spmi_; }
  HubTemperatureChip& temperature_chip() { return temperature_chip_; }

 private:
  std::array<std::unique_ptr<I2cMaster>, 3> i2c_masters_;
  Storage spi_master_;
  std::array<std::unique_ptr<Scm>, 3> scms_;
  Shim dma_;
  SpmiMaster spmi_;
  HubTemperatureChip temperature_chip_;
};

}  // namespace rig
