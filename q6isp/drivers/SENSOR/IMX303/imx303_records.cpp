// The IMX303's calibration records as the lens and stabiliser code read them: the driver keeps
// each record's bytes in the record's own layout and hands out a copy.
#include <cstring>

#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"

void CImageSensorIMX303::WriteOisRecord(void* record) const {
  static_assert(sizeof(q6isp::sOisCalData) == kOisBytes);
  const OisValues& o = oisValues;
  q6isp::sOisCalData r{};
  r.flags = q6isp::sOisCalData::kCalibrationPresent;
  r.gainX = o.gainX;
  r.gainY = o.gainY;
  r.crossX = o.crossX;
  r.crossY = o.crossY;
  r.hallOffsetX = o.hallOffsetX;
  r.hallOffsetY = o.hallOffsetY;
  r.hallBiasX = static_cast<int16_t>(o.hallBias[0]);
  r.hallBiasY = static_cast<int16_t>(o.hallBias[1]);
  r.axisAngleX = o.angles[0];
  r.axisAngleY = o.angles[1];
  r.tiltAngleX = o.angles[2];
  r.tiltAngleY = o.angles[3];
  for (size_t i = 0; i < 4; ++i) r.endStopLimit[i] = o.endStops[i];
  r.calRevision = o.focusWord;
  r.calSubRevision = o.focusFlag;
  r.hallScale = o.hallToAngle;
  r.controller = static_cast<int32_t>(o.controller);
  r.actuatorType = o.actuatorBit;
  r.blockFlag = o.present;
  std::memcpy(ois, &r, sizeof r);
  std::memcpy(record, ois, kOisBytes);
}

void CImageSensorIMX303::WriteApsRecord(void* record) const { std::memcpy(record, aps, kApsBytes); }

void CImageSensorIMX303::WriteDistortionRecord(void* record) const {
  std::memcpy(record, distortion, kDistortionBytes);
}
