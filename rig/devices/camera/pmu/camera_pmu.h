// The camera PMU, SPMI slave 9 on one SPMI master: its revision, the way from reset through idle
// to active, the outputs and rails as logged writes, the sequencing slots behind the test-mode
// unlock, the general-purpose ADC and the four serial bridges. Lines go up through the master's
// slave lines. Values the maker would supply (the power-state value, the ADC's temperature offset
// and slope, the OTP trim) are synthetic.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/pmu/pmu_bridge.h"
#include "rig/devices/camera/spmi_master.h"

namespace rig::camera {

class CameraPmu : public SpmiRegisterChip {
 public:
  /// The time from the enable to the idle line, and from the active request to the active line.
  static constexpr Duration kIdleDelay = std::chrono::milliseconds(5);
  static constexpr Duration kActiveDelay = std::chrono::milliseconds(3);
  static constexpr Duration kAdcDelay = std::chrono::milliseconds(2);
  /// The ADC's temperature offset word as the chip holds it, and the model's slope in degrees
  /// Celsius a count. Synthetic.
  static constexpr uint16_t kTemperatureOffsetWord = 0xA7F0;
  static constexpr double kCelsiusPerCount = -0.0894;
  static constexpr uint8_t kPowerStateOn = 0x05;
  static constexpr uint8_t kOtpTrim = 0x3C;

  /// One register write, as the firmware made it.
  struct WriteRecord {
    Duration at;
    uint16_t address;
    uint8_t value;
  };

  /// Attaches itself to `master` as slave 9. `revision` is 0x00, 0x81 (A0), 0x10 or 0xC9 (B0).
  CameraPmu(Board& board, SpmiMaster& master, uint8_t revision);
  ~CameraPmu() override;

  // Faces.
  /// The enable pin goes high: idle follows after kIdleDelay.
  void Enable();
  /// The raw ADC reading of a channel.
  void SetAdcReading(uint8_t channel, uint16_t raw) { adc_[channel] = raw; }
  /// The die temperature that the temperature channels read.
  void SetTemperature(double celsius);
  /// A GPIO input k (index - 4) changes, raising line index + 4.
  void DriveInput(unsigned k, bool level);

  PmuBridge& bridge(unsigned b) { return *bridges_.at(b); }
  I2cBus& bus(unsigned b) { return bridges_.at(b)->bus(); }
  const std::vector<WriteRecord>& writes() const { return writes_; }
  /// The writes to `address`, in order.
  std::vector<uint8_t> WritesTo(uint16_t address) const;
  /// Whether the last slot write landed (between the unlock and the exit).
  bool unlocked() const { return unlocked_; }
  uint8_t Peek(uint16_t address) { return (*this)[address]; }

  bool Write(uint16_t address, std::span<const uint8_t> data) override;
  bool Read(uint16_t address, std::span<uint8_t> data) override;

 private:
  bool IsBridge(uint16_t address) const;
  bool IsSlot(uint16_t address) const;
  void WriteOne(uint16_t address, uint8_t value);
  uint8_t ReadOne(uint16_t address);
  void Convert();

  Board& board_;
  SpmiMaster& master_;
  const uint8_t revision_;
  std::array<std::unique_ptr<PmuBridge>, 4> bridges_;
  std::vector<WriteRecord> writes_;
  std::map<uint8_t, uint16_t> adc_;
  bool unlocked_ = false;
  Timer idle_;
  Timer active_;
  Timer converting_;
};

}  // namespace rig::camera
