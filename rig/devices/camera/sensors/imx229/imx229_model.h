// The IMX229 as its driver reaches it, on the sensor base: identity x2 29 at 0x0000; the
// one-time-programmable memory answers only after its unlock (0x30EB = 0x05, 0x0C, 0x300A =
// 0x300B = 0xFF, 0x30EB = 0x05, 0x09) and 0x3200 = 1, then each write of a page number to 0x3202
// loads that page into the 64-byte window at 0x3204. Mirror and flip at 0x0172, temperature at
// 0x0140. Register context B (0x02xx) is storage here: the sensor runs context A, which 0x0150
// selects after reset.
//
// Model choices: pixel clock = 12 MHz / [0x0304] x [0x0306-0x0307] / [0x0301] / [0x0303] x 2;
// link a lane = 12 MHz / [0x0305] x [0x030C-0x030D]; a non-zero 0x0174 / 0x0175 bins by 2; a
// temperature of t °C reads (t + 10) x 127 / 105 in bits 0-6.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx229Model final : public SensorModel {
 public:
  static constexpr uint64_t kInputClockHz = 12'000'000;

  explicit Imx229Model(Board& board);

  /// The 688-byte image.
  void SetOtp(std::vector<uint8_t> image);
  uint64_t LinkHz() const;
  bool Unlocked() const { return unlock_step_ == kUnlocked; }
  /// Page numbers written while the memory was readable, and window reads of four bytes.
  unsigned PageSelects() const { return page_selects_; }
  unsigned WindowReads() const { return window_reads_; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  static constexpr unsigned kUnlocked = 6;
  void Unlock(uint32_t address, uint8_t value);

  std::vector<uint8_t> otp_;
  unsigned unlock_step_ = 0;
  unsigned page_selects_ = 0;
  unsigned window_reads_ = 0;
};

}  // namespace rig::camera::sensors
