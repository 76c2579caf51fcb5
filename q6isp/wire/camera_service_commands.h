// The host's command records that the camera services take apart themselves: the lens
// calibration items (set and read back per channel) and the scene classifier's confidences.
// The channel-command layer hands each record to its service unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_SET: one calibration item. Coefficients are 16.16.
struct sCIspCmdChSensorLensCalibrationDataSet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> lensId;
  Le<uint32_t> actuatorId;
  Le<uint32_t> sensorID;
  Le<uint32_t> integratorInfo;      ///< The low byte is used.
  Le<int32_t> lensCoefficients[5];  ///< c0..c4, signed 16.16.
  Le<uint32_t> gravityFactor;       ///< Unsigned 16.16.
};
static_assert(sizeof(sCIspCmdChSensorLensCalibrationDataSet) == 52 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataSet, lensId) == 12 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataSet, integratorInfo) == 24 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataSet, lensCoefficients) == 28 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataSet, gravityFactor) == 48);

/// CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_GET: the channel's matched item, written over the
/// request. With `valid` 0 nothing else is written.
struct sCIspCmdChSensorLensCalibrationDataGet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> valid;
  Le<uint32_t> lensId;
  Le<uint32_t> actuatorId;
  Le<uint32_t> sensorID;
  Le<uint32_t> integratorInfo;
  Le<int32_t> lensCoefficients[5];  ///< Signed 16.16, truncated towards zero.
  Le<uint32_t> gravityFactor;       ///< Unsigned 16.16.
};
static_assert(sizeof(sCIspCmdChSensorLensCalibrationDataGet) == 56 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataGet, valid) == 12 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataGet, integratorInfo) == 28 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataGet, lensCoefficients) == 32 &&
              offsetof(sCIspCmdChSensorLensCalibrationDataGet, gravityFactor) == 52);

/// CISP_CMD_SCENE_CLASSIFIER_SET: a channel's scene-classifier confidences.
struct sCIspCmdSceneClassifierSet {
  static constexpr size_t kConfidences = 13, kWords = 4;

  sCIspControllerCmdHdrCh header;  ///< The third word is the channel word.
  Le<float> confidence[kConfidences];
  Le<uint32_t> words[kWords];
};
static_assert(sizeof(sCIspCmdSceneClassifierSet) == 80 &&
              offsetof(sCIspCmdSceneClassifierSet, confidence) == 12 &&
              offsetof(sCIspCmdSceneClassifierSet, words) == 64);

}  // namespace q6isp::wire
