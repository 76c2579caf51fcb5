// The IMX314 and IMX354 as their drivers reach them, on the sensor base: identity 03 14 at
// 0x0000; the IMX354 also answers 03 54 at 0xD400 once the access code has been written. The
// one-time-programmable memory is read through a 64-byte window: 0x3200 = 1 enables it and each
// write of a page number to 0x3202 loads that page. Temperature reads at 0x0141.
//
// Model choices: pixel clock = 12 MHz / [0x0304] x [0x0306-0x0307] / [0x0301] / [0x0303]; link
// a lane = 12 MHz / [0x0305] x [0x030C-0x030D]; 0x017D bit 0 bins vertically by 2; a temperature
// of t °C reads (t + 9) x 254 / 105.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx314Model final : public SensorModel {
 public:
  enum class Variant : uint8_t { kImx314, kImx354 };
  static constexpr uint64_t kInputClockHz = 12'000'000;

  Imx314Model(Board& board, Variant variant);

  /// Register 0x0002 (the revision byte) and 0x0008 (the revision) after power-up.
  void SetRevision(uint8_t revisionByte, uint8_t revision);
  /// The OTP image, 2,176 bytes.
  void SetOtp(std::vector<uint8_t> image);
  /// Hz a lane, from the link PLL words.
  uint64_t LinkHz() const;
  /// Page loads since power-up.
  unsigned PageLoads() const { return page_loads_; }
  /// Whether the access code has been written since power-up.
  bool Accessed() const { return access_step_ == kAccessDone; }

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  static constexpr unsigned kAccessDone = 4;
  void LoadPage(uint8_t page);

  Variant variant_;
  uint8_t revision_byte_ = 0;
  uint8_t revision_ = 0;
  std::vector<uint8_t> otp_;
  unsigned access_step_ = 0;
  unsigned page_loads_ = 0;
};

}  // namespace rig::camera::sensors
