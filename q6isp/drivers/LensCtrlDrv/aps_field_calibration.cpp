// The field end-stop calibration, run on the host's command: the raw drive sweeps the lens onto
// its stop in steps of 5, the stop is the sweep's convolution edge, and its Hall values and drive
// become the actuator's raw offsets. A running least-squares fit over successive calibrations
// relates the stop position to gravity along the optical axis. The task blocks for the sweep.
#include <bit>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/service/MotionService/CMotionService.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";

/// The sweep of a module: projects 14 and 26 sweep down from 1024, the others from 0.
struct Sweep {
  int16_t start;
  int16_t end;
  uint32_t kernelBits;  ///< The convolution's parameter, an f32.
  bool oisOffset;       ///< The stabiliser's lens offset is taken from the driver.
};
constexpr Sweep kHighSweep = {1024, 29, 0xBF2F15E3, true};
constexpr Sweep kLowSweep = {0, -995, 0xBF3B9773, false};
constexpr int16_t kSweepStep = 5;
constexpr int32_t kSettleMs = 50;
constexpr int32_t kStepMs = 5;
constexpr int32_t kSerialReadMs = 10;
constexpr uint16_t kFieldVersion = 2;
}  // namespace

void CLensCtrlDrv::ApsFieldCalibration(sLCCmdChApsFieldCalibrationP* cmd) {
  if (cmd == nullptr || cmd->result == nullptr || !ApsPresent()) return;
  sLCApsFieldCalibration result{};
  if (FieldEndstopCalibration(&result)) fieldCalibration = result;
  std::memcpy(cmd->result, &result, sizeof result);
}

void CLensCtrlDrv::ApsModuleSerial(char (&serial)[18]) {
  std::memset(serial, 0, sizeof serial);
  if (imageSensor == nullptr) return;
  sCImageSensorInfo info{};
  imageSensor->InfoGet(&info);
  ISP_delay(0, kSerialReadMs);
  info = {};
  imageSensor->InfoGet(&info);
  std::memcpy(serial, info.module.serialNumber, sizeof serial);
}

bool CLensCtrlDrv::FieldEndstopCalibration(sLCApsFieldCalibration* result) {
  *result = {};
  if (apsCal != nullptr) afDevice->APSCalibrationDataGet(apsCal);
  const uint32_t project = imageSensor != nullptr ? imageSensor->GetProjectID() : 0;
  const Sweep& sweep = project == 14 || project == 26 ? kHighSweep : kLowSweep;
  ApsModuleSerial(result->identity);
  ApsModeSet(kApsModeRawDrive);
  afDevice->SetAPSBias(true);
  if (oisDevice != nullptr) oisDevice->SetOISBias(true);
  afDevice->Reset();
  afDevice->Start();
  afDevice->ApsSetRawActuatorValue(sweep.start);
  ISP_delay(0, kSettleMs);

  if (fieldSweep == nullptr) fieldSweep = new ApsFieldSweep{};
  const size_t count = ApsFieldSweepRun(sweep.start, sweep.end);
  afDevice->ApsSetRawActuatorValue(sweep.start);
  ISP_delay(0, kSettleMs);
  if (oisDevice != nullptr) oisDevice->Start();
  const int stop = Convolution(fieldSweep->point, static_cast<int>(count),
                               std::bit_cast<float>(sweep.kernelBits));
  const bool found = stop >= 0 && static_cast<size_t>(stop) < count;
  if (found) {
    const int16_t w = fieldSweep->w[stop];
    const int16_t e = fieldSweep->e[stop];
    const int16_t drive = fieldSweep->drive[stop];
    float oisX = 0;
    float oisY = 0;
    if (sweep.oisOffset) afDevice->OISGetAFInterOffset(&oisX, &oisY);
    int before = 0;
    afDevice->APSDeltaGetPosition(&before, 0, 0, 0.0F, false, false);
    ApsApplyRecalibration();
    int stored = 0;
    afDevice->APSDeltaGetPosition(&stored, 0, 0, 0.0F, false, false);
    afDevice->SetAPSRaw(w, e, afDevice->GetLensTemperture());  // At the lens's temperature now.
    afDevice->ApsSetRawActuatorValueManual(drive);
    int measured = 0;
    afDevice->APSDeltaGetPosition(&measured, 0, 0, 0.0F, false, false);
    float gravity[3] = {0, 0, 0};
    if (CMotionService::instance != nullptr) {
      CMotionService::instance->GetGravityByTs(0, gravity, true);
    }
    result->version = kFieldVersion;
    result->hallW = w;
    result->hallE = e;
    result->drive = drive;
    result->bottomStop = afDevice->ApsBottomEndStopClampGet() * 256;
    result->oisX = base::SaturateCast<int32_t>(oisX * 256);
    result->oisY = base::SaturateCast<int32_t>(oisY * 256);
    result->position[0] = before;
    result->position[1] = stored;
    result->position[2] = measured;
    result->gravityZ = base::SaturateCast<int32_t>(gravity[2] * 65536);
    result->stopHalfSum = (w + e) / 2;
    ApsFieldFit(*result, static_cast<float>(measured) / 256, gravity[2]);
  } else {
    VRN_ERROR("%s: field calibration: stop %d outside the sweep of %u points\n", NameGet(), stop,
              static_cast<unsigned>(count));
  }
  afDevice->SetAPSBias(false);
  if (oisDevice != nullptr) oisDevice->SetOISBias(false);
  return found;
}

/// The sweep down from `start` in steps of 5 while the drive stays above `end`: drive, Hall
/// values and the point the convolution looks at, at most 200 of them.
size_t CLensCtrlDrv::ApsFieldSweepRun(int16_t start, int16_t end) {
  ApsFieldSweep& s = *fieldSweep;
  const int polarity = afDevice->SensorPolarityGet() != 0 ? -1 : 1;
  size_t count = 0;
  for (int drive = start; drive > end && count < ApsFieldSweep::kPoints; drive -= kSweepStep) {
    afDevice->ApsSetRawActuatorValue(static_cast<short>(drive));
    short e = 0;
    short w = 0;
    int third = 0;
    CAutoFocusDevice& reader = oisDevice != nullptr ? *oisDevice : *afDevice;
    reader.ApsGetRawSensorMeasurement(&e, &w, &third, true);  // Read now: the loop is held.
    const float ze = static_cast<float>(polarity * w + e) / 2 -
                     afDevice->ApsBzCorrection(static_cast<float>(drive));
    s.drive[count] = static_cast<int16_t>(drive);
    s.w[count] = w;
    s.e[count] = e;
    s.point[count] = ze;
    ++count;
    ISP_delay(0, kStepMs);
    if (saturationVerbose != 0) {
      InfoPrint("Field Cal APS_W:%6d   APS_E:%6d   DAC:%6d   APSD_BZ:%.2f   Ze:%.2f\n", w, e, drive,
                static_cast<double>(afDevice->ApsBzCorrection(static_cast<float>(drive))),
                static_cast<double>(ze));
    }
  }
  return count;
}

/// Position p = offset + sag·g by least squares over the calibrations so far; the first one starts
/// from a prior of two calibrations with unit sums.
void CLensCtrlDrv::ApsFieldFit(sLCApsFieldCalibration& result, float position, float gravityZ) {
  sLCApsFieldCalibration& last = fieldCalibration;
  uint32_t n = last.fitCount;
  float sum[6];
  std::memcpy(sum, last.fitSum, sizeof sum);
  if (n == 0) {
    n = 2;
    for (float& value : sum) value = 1.0F;
  }
  // Σg, Σg², Σp, Σgp, Σp², Σ1.
  sum[0] += gravityZ;
  sum[1] += gravityZ * gravityZ;
  sum[2] += position;
  sum[3] += gravityZ * position;
  sum[4] += position * position;
  sum[5] += 1.0F;
  ++n;
  const float count = sum[5];
  const float determinant = count * sum[1] - sum[0] * sum[0];
  const float sag = determinant != 0 ? (count * sum[3] - sum[0] * sum[2]) / determinant : 0.0F;
  const float offset = count != 0 ? (sum[2] - sag * sum[0]) / count : 0.0F;
  result.fitCount = n;
  std::memcpy(result.fitSum, sum, sizeof sum);
  result.offset = base::SaturateCast<int32_t>(offset * 256);
  result.sag = base::SaturateCast<int32_t>(sag * 256);
  result.count = last.count + 1;
}

void CLensCtrlDrv::ApsFieldCalibrationSet(sLCCmdChApsFieldCalibration* cmd) {
  if (cmd == nullptr || !ApsPresent()) return;
  char serial[18];
  ApsModuleSerial(serial);
  if (std::memcmp(serial, cmd->record.identity, sizeof serial) != 0) return;
  const sLCApsFieldCalibration& r = cmd->record;
  afDevice->SetRecalibratedApsRawOffsetValue(
      r.hallW, r.hallE, static_cast<float>(r.bottomStop) / 256, r.drive, r.oisX, r.oisY, false);
  fieldCalibration = r;
}
