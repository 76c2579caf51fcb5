// The IMX303's calibration records as the lens and stabiliser code read them: the driver keeps
// each record's bytes in the record's own layout and hands out a copy.
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"

namespace {

/// Byte offsets in the stabiliser record.
namespace ois_field {
constexpr size_t kFlags = 0, kGainX = 4, kGainY = 8, kCrossX = 12, kCrossY = 16;
constexpr size_t kHallOffsetX = 20, kHallOffsetY = 24, kHallBias = 28, kAngles = 32;
constexpr size_t kEndStops = 64, kRevision = 96, kSubRevision = 98, kHallScale = 276;
constexpr size_t kController = 280, kActuatorType = 288, kBlockFlag = 289;
constexpr uint8_t kCalibrationPresent = 1 << 3;
}  // namespace ois_field

template <typename T>
void Put(uint8_t* record, size_t at, const T& value) {
  std::memcpy(record + at, &value, sizeof value);
}

}  // namespace

void CImageSensorIMX303::WriteOisRecord(void* record) const {
  namespace f = ois_field;
  const OisValues& o = oisValues;
  std::memset(ois, 0, kOisBytes);
  ois[f::kFlags] = f::kCalibrationPresent;
  Put(ois, f::kGainX, o.gainX);
  Put(ois, f::kGainY, o.gainY);
  Put(ois, f::kCrossX, o.crossX);
  Put(ois, f::kCrossY, o.crossY);
  Put(ois, f::kHallOffsetX, o.hallOffsetX);
  Put(ois, f::kHallOffsetY, o.hallOffsetY);
  Put(ois, f::kHallBias, o.hallBias);
  Put(ois, f::kAngles, o.angles);
  Put(ois, f::kEndStops, o.endStops);
  Put(ois, f::kRevision, o.focusWord);
  Put(ois, f::kSubRevision, o.focusFlag);
  Put(ois, f::kHallScale, o.hallToAngle);
  Put(ois, f::kController, o.controller);
  ois[f::kActuatorType] = o.actuatorBit;
  ois[f::kBlockFlag] = o.present;
  std::memcpy(record, ois, kOisBytes);
}

void CImageSensorIMX303::WriteApsRecord(void* record) const { std::memcpy(record, aps, kApsBytes); }

void CImageSensorIMX303::WriteDistortionRecord(void* record) const {
  std::memcpy(record, distortion, kDistortionBytes);
}
