// The camera intrinsics that the host stores with CameraCalibrationDataSet, and what they give
// for the sensor configuration in use (host metadata section 48): focal length and principal
// point, moved by the configurations' readout starts and scaled by the current binning.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/host_metadata_fill.h"

namespace q6isp::core {

struct sCoreCalibration {
  uint8_t present = 0;
  sCameraCalibrationData record{};       ///< As the host set it.
  capture::sCalibrationPoint current{};  ///< Focal length and principal point now.
};

}  // namespace q6isp::core
