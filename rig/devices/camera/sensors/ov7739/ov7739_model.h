// The OV7739 and OV7736 as their drivers reach them, on the sensor base: 0x300A reads 0x77 and
// 0x39 (0x36 for an OV7736); an OV7739 of the OV7736 kind reads 1 at 0x501F after a reset. The
// 16-byte one-time-programmable memory is copied into 0x3D00-0x3D0F when 0x3D10 goes from 0 to 1.
// Software reset is 0x3008 bit 7, streaming 0x3008 = 0x02.
//
// Model choices: pixel clock = 1,425,000 Hz x [0x3011]; no binning.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Ov7739Model final : public SensorModel {
 public:
  enum class Kind : uint8_t { kOv7739, kOv7739As7736, kOv7736 };

  Ov7739Model(Board& board, Kind kind);

  void SetOtp(std::vector<uint8_t> image) { otp_ = std::move(image); }
  unsigned OtpLoads() const { return otp_loads_; }

 protected:
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  Kind kind_;
  std::vector<uint8_t> otp_;
  unsigned otp_loads_ = 0;
};

}  // namespace rig::camera::sensors
