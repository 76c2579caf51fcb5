// The module calibration records of the board's closed-loop focus and stabiliser module (the
// AD5844 module of the rig, whose physics are rig/devices/camera/chips/ad584x/synthetic_module.h),
// as the module's calibration memory would give them: the focus record `sApsCalData` naming
// position controller 4 and the module's bottom stop, and the stabiliser record `sOisCalData`,
// written as their bytes.
//
// Focus: controllers 4 / none / none; the plant a 70 Hz resonance of quality factor 20 (the
// board's focus plant); no IDOL calibration. Stabiliser: per axis a plant of 80 Hz, Q 8 and unit
// gain (`plantParam` f0 x, f0 y, Q x, Q y).
#include <cmath>
#include <cstring>
#include <vector>

#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

/// "none" of the focus controller versions.
constexpr int32_t kNoController = 23;
/// The focus drive that holds the lens on its bottom stop.
constexpr double kStopDrive = 1022.0;

q6isp::sApsCalData FocusRecord() {
  q6isp::sApsCalData c = drv_test::FocusCalibration();
  c.controller = 4;
  c.controllerSecondary = kNoController;
  c.controllerModel = kNoController;
  c.controllerParam0 = 70.0f;  // plant resonance, Hz
  c.controllerParam1 = 20.0f;  // its quality factor
  c.controllerParam2[0] = 70.0f;
  c.controllerParam2[1] = 20.0f;
  c.infinityFit = static_cast<float>(2.0 * drv_test::kModule.halfSagUm);  // sag per g
  c.idolModelEnable = 0;
  c.idolParamFlag = 0;
  c.flagC = 0;
  // The bottom stop: the lens under the full negative drive at rest, as the half-sum of the
  // position sensor's samples at 25 °C (the root of the sensor's quadratic nearest 0).
  const auto& m = drv_test::kModule;
  const double stopUm =
      m.neutralUm + m.sensitivityUmPerMa * (-kStopDrive / rig::camera::kAd584xCountsPerMa);
  const double a = m.sensorQuadratic[2], b = m.sensorQuadratic[1],
               k = m.sensorQuadratic[0] - stopUm;
  c.endstop_MI_Delta =
      static_cast<int16_t>(std::lround((-b + std::sqrt(b * b - 4 * a * k)) / (2 * a)));
  c.endstop_APS_Delta_temp = 25.0f;
  // The travel's ends under the full drives, which bound the closed loop's targets.
  c.aps_bottomEndStop_zPos = static_cast<float>(stopUm);
  c.aps_topEndStop_zPos = static_cast<float>(
      m.neutralUm + m.sensitivityUmPerMa * (kStopDrive / rig::camera::kAd584xCountsPerMa));
  // Temperature codes of the two ends (1024 is 0 °C on the code scale; A adds 20 °C).
  c.afPeakLimitAux = 1024;
  c.afPeakLimitHigh = 1024 + 205;
  return c;
}

q6isp::sOisCalData StabiliserRecord() {
  q6isp::sOisCalData c = drv_test::StabiliserCalibration();
  const float plant[8] = {80.0f, 80.0f, 8.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) c.plantParam[i] = plant[i];
  return c;
}

template <typename Record>
std::vector<uint8_t> BytesOf(const Record& record) {
  std::vector<uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

void Generate(DataWriter& writer) {
  writer.Bytes("kApsCalDataV4", BytesOf(FocusRecord()),
               "The focus record (`sApsCalData`, little-endian) naming controller 4.");
  writer.Bytes("kOisCalData", BytesOf(StabiliserRecord()),
               "The stabiliser record (`sOisCalData`, little-endian): plant 80 Hz, Q 8 an axis.");
}

const Registration kRegistration{
    "module_calibration", "The board's focus and stabiliser module calibration records, as bytes.",
    &Generate};

}  // namespace
}  // namespace synthetic
