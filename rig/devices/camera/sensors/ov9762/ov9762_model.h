// The OV9762 as its driver reaches it, on the sensor base: identity 97 62 at 0x0000; its 1 KiB
// one-time-programmable memory loads a 16-byte page into 0x3D00-0x3D0F when 0x3D81 = 1 is
// written, the page being 0x3D84's low six bits; writes between 0x3208 = 0x00 and 0x3208 = 0x10
// are held and take effect together at 0x3208 = 0xA0. Switched on before its timing registers
// are written, it streams nothing (the driver reads the memory so). Temperature at 0x4D0B.
//
// Model choices: pixel clock = 1,530,612 Hz x [0x3091] (43 gives the 65.8 MHz set); skips of 3
// at 0x0383 / 0x0387 bin by 2; a temperature of t °C reads t, clipped to a signed byte.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Ov9762Model final : public SensorModel {
 public:
  explicit Ov9762Model(Board& board);

  void SetOtp(std::vector<uint8_t> image) { otp_ = std::move(image); }
  unsigned PageLoads() const { return page_loads_; }
  /// Writes kept back by the group hold, not yet launched.
  size_t HeldWrites() const { return held_.size(); }

 protected:
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  enum class Hold : uint8_t { kNone, kCollecting, kClosed };
  bool TimingWritten() const;

  std::vector<uint8_t> otp_;
  unsigned page_loads_ = 0;
  Hold hold_ = Hold::kNone;
  std::vector<std::pair<uint32_t, uint8_t>> held_;
};

}  // namespace rig::camera::sensors
