// The IMX343 family (IMX343, IMX343A) as a chip on its I2C bus: identity 03 43, the sensor
// generation in the low nibble of 0x0008, the sub-version at 0x0002, the NVM read through the page
// window 0x3200-0x3243 with its error-correction control at 0x3300, the temperature at 0x0129
// (written 1 to 0x0128 starts the next reading), the LPDP AUX window at 0x05E0. Everything else
// is storage; what fixes a frame is read through the description below.
//
// Model choices: the PLL input clock is the synthetic one of the chip's bus map; the analogue
// gain is 256 / (256 - code); the digital-gain register (32 = 1.0x) is not applied to pixels;
// the chip latches a frame's updates at line 1.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx343 : public SensorModel {
 public:
  struct Identity {
    uint8_t high = 0x03, low = 0x43;
    uint8_t generation = 2;  ///< Register 0x0008.
    uint8_t revision2 = 0;   ///< Register 0x0002.
  };

  explicit Imx343(Board& board) : Imx343(board, Identity{}) {}
  Imx343(Board& board, Identity identity);

  /// Whether the manufacturer-register access sequence was written since the last reset.
  bool AccessSequenceSeen() const { return access_step_ == 4; }
  /// Temperature readings started through 0x0128.
  unsigned TemperatureLatches() const { return temperature_latches_; }
  /// NVM pages loaded through 0x3200.
  unsigned NvmPageLoads() const { return nvm_page_loads_; }

  /// One acknowledged transaction: the bytes written after the address, and how many were read
  /// (after a repeated start, or alone).
  struct Transfer {
    std::vector<uint8_t> written;
    unsigned read = 0;
    Time at{};  ///< Its start.
  };
  const std::vector<Transfer>& Transfers() const { return transfers_; }
  void ClearTransfers() { transfers_.clear(); }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

  static const SensorDescription kDescription;

 protected:
  void OnReset() override;
  void WriteRegister(uint32_t address, uint8_t value) override;

 private:
  Identity identity_;
  unsigned access_step_ = 0;
  unsigned temperature_latches_ = 0;
  unsigned nvm_page_loads_ = 0;
  std::vector<Transfer> transfers_;
  bool in_write_ = false;
};

}  // namespace rig::camera::sensors
