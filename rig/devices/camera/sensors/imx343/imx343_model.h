// The IMX343 family (IMX343, IMX343A) as a chip on its I2C bus: identity 03 43, the sensor
// generation in the low nibble of 0x0008, the sub-version at 0x0002, the NVM read through the page
// window 0x3200-0x3243 with its error-correction control at 0x3300, the temperature at 0x0129
// (written 1 to 0x0128 starts the next reading), the LPDP AUX window at 0x05E0. Everything else
// is storage; what fixes a frame is read through the description below.
//
// Synchronisation (0x0108): 0x02 makes the chip a master, whose frame starts lead the chips it
// leads (SensorModel::Lead); 0x03 a slave, which starts each frame on its master's and runs no
// frame clock of its own, from the first master frame after its timing is set until its stream
// control is written 0; anything else leaves it alone.
//
// Model choices: the PLL input clock is the synthetic one of the chip's bus map; the analogue
// gain is 256 / (256 - code); the digital-gain register (32 = 1.0x) applies to pixels as 8.8;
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

  // ---- s2: the IMX403 and IMX503, a description a chip. Both count the line length at
  // 0x015A-0x015B in half pixel clocks and read their temperature at 0x012A-0x012B (enabled
  // through 0x0129). An IMX503 made with `hiddenIdentity` reads 00 00 at its identity until its
  // scratch register 0x0510 is written 1.
  static const SensorDescription kDescription403;
  static const SensorDescription kDescription503;
  static Identity Imx403Identity() { return {.high = 0x04, .low = 0x03}; }
  static Identity Imx503Identity() { return {.high = 0x05, .low = 0x03}; }
  Imx343(Board& board, Identity identity, const SensorDescription& description,
         bool hiddenIdentity = false);
  /// Whether the identity reads as given (always, unless it was made hidden).
  bool IdentityShown() const { return !hidden_identity_ || identity_shown_; }
  // ---- s2 end.

  /// Whether the manufacturer-register access sequence was written since the last reset.
  bool AccessSequenceSeen() const { return access_step_ == 4; }
  /// Temperature readings started through 0x0128.
  unsigned TemperatureLatches() const { return temperature_latches_; }
  /// NVM pages loaded through 0x3200.
  unsigned NvmPageLoads() const { return nvm_page_loads_; }
  /// The sync mode that 0x0108 selects: 0 alone, 1 master, 2 slave.
  unsigned SyncMode() const;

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

  // ---- IMX353 and IMX356 (at 0x20, identities 03 53 and 03 56): the family's map with the line
  // length in 0x015A-0x015B as twice the pixel clocks of a line, which the chips' mode lists and
  // the IMX353T's per-mode pairs set, and the temperature read as code x 105 / 254 - 10 (made
  // with the description constructor above).
  static const SensorDescription kDescriptionImx353;
  static constexpr uint8_t kAddressImx353 = 0x20;

 protected:
  void OnReset() override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  bool FollowsFrameStarts() const override;

 private:
  Identity identity_;
  unsigned access_step_ = 0;
  unsigned temperature_latches_ = 0;
  unsigned nvm_page_loads_ = 0;
  /// A slave that was told to stop (stream control 0) waits for its sync mode or stream control
  /// to be written again.
  bool slave_stopped_ = false;
  std::vector<Transfer> transfers_;
  bool in_write_ = false;
  // ---- s2: the IMX503's hidden identity.
  bool hidden_identity_ = false;
  bool identity_shown_ = false;
  void ShowIdentity();
  // ---- s2 end.
};

}  // namespace rig::camera::sensors
