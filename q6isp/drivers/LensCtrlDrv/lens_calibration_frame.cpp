// The frame of the stabiliser's factory calibrations: the module's power on the chip that needs
// it, the sensor's temperature and the module's serial number, the position system held in raw
// drive, one sample of the stabiliser, the shake check over the motion samples that arrived
// meanwhile, and the release of the actuators. A calibration holds the lens controller's task
// throughout, pacing itself with 1 ms kernel delays.
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "rtxc/rtxc.h"
#include "vrn/rtxc/rtxc_port.h"

namespace {
constexpr uint32_t kCalibrationChip = 9;
constexpr uint32_t kCalibrationDevices = 3;
constexpr float kShakeLimit = 1.2f;  ///< g, on any acceleration axis.
}  // namespace

void lens_calibration::Delay(uint32_t milliseconds) {
  KS_delay(SELFTASK, static_cast<TICKS>(rtxc_timer_convert_ms_to_ticks(milliseconds)));
}

bool CLensCtrlDrv::CalibrationPowerOn() {
  if (ChipIDGet() != kCalibrationChip || CPowerSupply::instance == nullptr) return false;
  CPowerSupply::instance->TurnOnDevicePower(kCalibrationDevices);
  lens_calibration::Delay(20);
  return true;
}

void CLensCtrlDrv::CalibrationPowerOff(bool powered) {
  if (powered && CPowerSupply::instance != nullptr) {
    CPowerSupply::instance->TurnOffDevicePower(kCalibrationDevices);
  }
}

/// The second of two readings 10 ms apart, with the sensor read even while it does not stream.
float CLensCtrlDrv::CalibrationTemperatureAndSerial(char (&serial)[18]) {
  std::memset(serial, 0, sizeof serial);
  if (imageSensor == nullptr) return 0;
  imageSensor->IdleTemperatureReadSet(true);
  (void)imageSensor->SensorTemperatureReadGet();
  lens_calibration::Delay(10);
  const float temperature = imageSensor->SensorTemperatureReadGet();
  imageSensor->IdleTemperatureReadSet(false);
  sCImageSensorInfo info{};
  imageSensor->InfoGet(&info);
  std::memcpy(serial, info.module.serialNumber, sizeof serial);
  return temperature;
}

bool CLensCtrlDrv::CalibrationCanMeasure() const {
  return afDevice != nullptr && afDevice->HasPositionSensor() && oisDevice != nullptr;
}

CLensCtrlDrv::TilvarSample CLensCtrlDrv::CalibrationSample() {
  lens_calibration::Delay(1);
  TilvarSample sample{};
  oisDevice->OisGetRawSensorMeasurement(&sample.hall[0], &sample.hall[1], true,
                                        &sample.focusHall[0], &sample.focusHall[1]);
  oisDevice->OisGetPosition(&sample.x, &sample.y, false);
  oisDevice->OisGetRawActuatorValue(&sample.drive[0], &sample.drive[1]);
  return sample;
}

/// True when a motion sample since the last check shook the module by more than 1.2 g.
bool CLensCtrlDrv::CalibrationShaken() {
  CMotionService* motion = CMotionService::instance;
  uint64_t newest = 0;
  if (motion == nullptr || !motion->GetLatestIndex(newest)) return false;
  if (lastShakeCheckIndex > newest) {
    lastShakeCheckIndex = newest;
    return false;
  }
  float largest = 0;
  for (uint64_t index = lastShakeCheckIndex; index <= newest; ++index) {
    const sMotionDataMeta* record = motion->GetRawMotionDataByIndex(index);
    if (record == nullptr) continue;
    for (const float a : record->acceleration) largest = std::max(largest, std::fabs(a));
  }
  lastShakeCheckIndex = newest;
  return largest > kShakeLimit;
}

/// Both position sensors biased and the focus system restarted, for a calibration to drive.
void CLensCtrlDrv::CalibrationEngage() {
  afDevice->SetAPSBias(true);
  afDevice->SetOISBias(true);
  afDevice->Reset();
  afDevice->Start();
}

void CLensCtrlDrv::CalibrationRelease(bool settle) {
  oisDevice->OisSetRawActuatorValue(0, 0);
  if (settle) lens_calibration::Delay(10);
  afDevice->SetAPSBias(false);
  if (oisDevice != nullptr) oisDevice->SetOISBias(false);
}
