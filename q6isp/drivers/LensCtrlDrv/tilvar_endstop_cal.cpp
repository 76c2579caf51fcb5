// The stabiliser's end-stop calibration (host command 55): each axis is driven outward in 5 µm
// steps until a drive saturates, held there, and the position it rests at is the stop; the
// four stops are compared with the module's calibration.
#include <cstdlib>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {

constexpr uint32_t kStopFailed = 0x08;
constexpr uint32_t kTemperatureFailed = 0x10;
constexpr uint32_t kShaken = 0x80;
constexpr int32_t kStride = 1280;   ///< 5 µm.
constexpr int32_t kReach = 102400;  ///< 400 µm.
constexpr int16_t kSaturatedDrive = 1020;
constexpr int kHoldSamples = 150;
constexpr int32_t kStopTolerance = 25600;  ///< 100 µm.

}  // namespace

void CLensCtrlDrv::TlrEndStopCalibration(sLCCmdChTlrEndStopCalibrationP* cmd) {
  if (afDevice == nullptr || !afDevice->HasPositionSensor()) return;
  sLCTlrEndStopCalibration result{};
  TilvarEndStopCal(&result);
  if (cmd->result != nullptr) std::memcpy(cmd->result, &result, sizeof result);
}

/// Accepted with both drivers present; nothing of the record is kept.
void CLensCtrlDrv::TlrEndStopCalibrationSet(sLCCmdChTlrEndStopCalibration*) {}

/// True when the step saturated a drive.
bool CLensCtrlDrv::EndStopStep(int32_t x, int32_t y) {
  int32_t applied[2];
  oisDevice->OisMoveToPosition(x, y, &applied[0], &applied[1]);
  const TilvarSample sample = CalibrationSample();
  return std::abs(sample.drive[0]) > kSaturatedDrive || std::abs(sample.drive[1]) > kSaturatedDrive;
}

/// Steps one axis from `from` outward (direction +1 or -1) while the next target stays within
/// 400 µm, up to the first saturating step; answers the loop's final target.
int32_t CLensCtrlDrv::EndStopSweep(int axis, int32_t from, int32_t direction) {
  int32_t t = from;
  for (; direction * t < kReach; t += direction * kStride) {
    if (axis == 0 ? EndStopStep(t, 0) : EndStopStep(0, t)) break;
  }
  return t;
}

/// The axis's position after 150 samples at rest.
int32_t CLensCtrlDrv::EndStopHold(int axis) {
  TilvarSample sample{};
  for (int i = 0; i < kHoldSamples; ++i) sample = CalibrationSample();
  return axis == 0 ? sample.x : sample.y;
}

/// +X, -X, +Y, -Y in turn, each held and followed by a shake check, then back from -Y toward
/// the centre; false when the module was shaken.
bool CLensCtrlDrv::EndStopSearch(int32_t (&stops)[4]) {
  int32_t last = 0;
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t outward = EndStopSweep(axis, 0, +1);
    stops[2 * axis] = EndStopHold(axis);
    if (CalibrationShaken()) return false;
    const int32_t inward = outward - 2 * kStride;
    last = inward > -kReach ? EndStopSweep(axis, inward, -1) : inward;
    stops[2 * axis + 1] = EndStopHold(axis);
    if (CalibrationShaken()) return false;
  }
  for (int32_t t = last; t < 0; t += kStride) {
    if (EndStopStep(0, t)) break;
  }
  return true;
}

void CLensCtrlDrv::TilvarEndStopCal(sLCTlrEndStopCalibration* result) {
  const bool powered = CalibrationPowerOn();
  const float temperature = CalibrationTemperatureAndSerial(result->moduleSerialNumber);
  if (CLensService::instance != nullptr) {
    CLensService::instance->SetApsRunMode(channel, kApsModeRawDrive);
  }
  q6isp::sOisCalData reference{};
  int32_t stops[4] = {};  // +X, -X, +Y, -Y.
  const bool measured = CalibrationCanMeasure();
  if (measured) {
    CalibrationEngage();
    oisDevice->OisCalibrationDataGet(&reference);
    oisDevice->TilvarBoostEnable(true);
    afDevice->ApsSetRawActuatorValue(0);
    if (!EndStopSearch(stops)) {
      *result = sLCTlrEndStopCalibration{.failureFlags = kShaken};
      CalibrationPowerOff(powered);
      return;
    }
    CalibrationRelease(true);
  }
  result->reserved0 = 0;
  result->endStopPosX = stops[0];
  result->endStopNegX = stops[1];
  result->endStopPosY = stops[2];
  result->endStopNegY = stops[3];
  int32_t* deltas[4] = {&result->endStopDeltaPosX, &result->endStopDeltaNegX,
                        &result->endStopDeltaPosY, &result->endStopDeltaNegY};
  uint32_t flags = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t delta = measured ? int64_t{reference.endStopLimit[i]} - stops[i] : 0;
    *deltas[i] = static_cast<int32_t>(delta);
    if (std::llabs(int64_t{*deltas[i]}) > kStopTolerance) flags |= kStopFailed;
  }
  if (temperature < 0 || temperature > 65) flags |= kTemperatureFailed;
  result->failureFlags |= flags;
  CalibrationPowerOff(powered);
}
