// Where the IMX343 family keeps its module information in the sensor's module record: the fields
// the record names, and the family's own values in the record's driver bytes (build string,
// focus limits, absolute colour calibration, sensor code, dual colour re-calibration). Internal
// to the IMX343 folder; the capture line reads the record whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace imx343::module_info {

inline constexpr uint16_t kFocusId = 22595;
inline constexpr uint16_t kLedId = 1;
inline constexpr size_t kBuildStringBytes = 8;

// Offsets in driverBytes45 (19 bytes) and driverBytes101 (32 bytes).
inline constexpr size_t kBuildString = 0;  ///< 8 bytes.
inline constexpr size_t kInfinity = 8;     ///< u16 each, native order.
inline constexpr size_t kMacro = 10;
inline constexpr size_t kSensorCode = 12;
inline constexpr size_t kProcess = 14;  ///< u8: the module's colour-filter process.
inline constexpr size_t kAbsColor = 0;  ///< In driverBytes101: four u16.
inline constexpr size_t kDualColorRecal = dual_color_place::kOffset;  ///< In driverBytes101.

inline void SetBuildString(sCImageSensorModuleInfo& info, const uint8_t* build) {
  std::memcpy(info.driverBytes45 + kBuildString, build, kBuildStringBytes);
}
inline void SetFocusLimits(sCImageSensorModuleInfo& info, uint16_t infinity, uint16_t macro) {
  std::memcpy(info.driverBytes45 + kInfinity, &infinity, 2);
  std::memcpy(info.driverBytes45 + kMacro, &macro, 2);
}
inline void FocusLimits(const sCImageSensorModuleInfo& info, uint16_t* infinity, uint16_t* macro) {
  std::memcpy(infinity, info.driverBytes45 + kInfinity, 2);
  std::memcpy(macro, info.driverBytes45 + kMacro, 2);
}
inline void SetSensorCode(sCImageSensorModuleInfo& info, uint16_t code) {
  std::memcpy(info.driverBytes45 + kSensorCode, &code, 2);
}
inline void SetProcess(sCImageSensorModuleInfo& info, uint8_t process) {
  info.driverBytes45[kProcess] = process;
}
inline uint8_t ProcessOf(const sCImageSensorModuleInfo& info) {
  return info.driverBytes45[kProcess];
}
inline uint16_t SensorCodeOf(const sCImageSensorModuleInfo& info) {
  uint16_t code = 0;
  std::memcpy(&code, info.driverBytes45 + kSensorCode, 2);
  return code;
}
inline void SetAbsColor(sCImageSensorModuleInfo& info, const uint16_t (&values)[4]) {
  std::memcpy(info.driverBytes101 + kAbsColor, values, sizeof values);
}
inline void AbsColor(const sCImageSensorModuleInfo& info, uint16_t (&values)[4]) {
  std::memcpy(values, info.driverBytes101 + kAbsColor, sizeof values);
}
inline void SetDualColorRecal(sCImageSensorModuleInfo& info, const void* record) {
  dual_color_place::Store(info, record);
}
/// The three date fields from the serial text: its 4th symbol's low nibble, the 5th and 6th as a
/// two-digit number, the 7th.
inline void SetDates(sCImageSensorModuleInfo& info) {
  const auto nibble = [&](size_t i) { return static_cast<uint16_t>(info.serialNumber[i] & 0x0F); };
  info.year = nibble(3);
  info.month = static_cast<uint16_t>(nibble(4) * 10 + nibble(5));
  info.day = nibble(6);
}

}  // namespace imx343::module_info
