// The IMX405 as the rig's chip model: identity and revision, its 6,144-byte module memory behind
// the OTP page window, its LPDP auxiliary window at 0x05E0, its temperature register and its
// timing registers on the sensor base (pixel clock = 12 MHz / pre-divider x multiplier, a model
// choice). The IMX505 model is this one with its own identity.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx405Model : public SensorModel {
 public:
  struct Identity {
    uint8_t high = 0x04, low = 0x05;
    uint8_t revision = 2;
  };

  Imx405Model(Board& board, Identity identity);

  /// The module memory behind the page window.
  void SetModuleImage(std::vector<uint8_t> image) { SetOtpImage(std::move(image)); }

 protected:
  void OnReset() override;

 private:
  Identity identity_;
};

}  // namespace rig::camera::sensors
