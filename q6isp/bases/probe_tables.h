// The probe tables: per kind of camera-module part, the static probes that the capture filters and
// the system configurator try in order. A probe reads its part's identity over the bus it is given
// and answers a new driver, or null after taking back the error that its failed read counted. The
// tables are constant data; each ends with a null row, and a reader stops there.
//
// The focus and stabiliser tables are here. The sensor tables (a probe and the tuning class that
// goes with it, a row each), the strobe table (also read by index, so its order is fixed) and the
// module-storage table come with their driver classes; their rows have the types below.
#pragma once

#include <cstddef>

class CAutoFocusDevice;
class CImageSensor;
class CObject;
class CSMBusController;
class CSensorTuningParam;
class CStrobeDriver;
struct sCImageSensorInfo;
struct sSensorModuleDeviceData;

/// An image sensor's probe: (bus, name, parent, module description, module configuration byte,
/// channel).
using SensorProbe = CImageSensor* (*)(CSMBusController*, const char*, CObject*,
                                      const sSensorModuleDeviceData*, unsigned char, unsigned long);
/// A simulated sensor's probe: the same arguments, the last one narrower.
using FakeSensorProbe = CImageSensor* (*)(CSMBusController*, const char*, CObject*,
                                          const sSensorModuleDeviceData*, unsigned char,
                                          unsigned int);
/// The tuning object that goes with a sensor: (name, parent).
using SensorTuningCreate = CSensorTuningParam* (*)(const char*, CObject*);
/// A focus actuator's or stabiliser's probe: (bus, name, parent, the sensor's information,
/// channel). A stabiliser also serves as the focus driver.
using AutoFocusProbe = CAutoFocusDevice* (*)(CSMBusController*, const char*, CObject*,
                                             const sCImageSensorInfo*, unsigned long);
/// A strobe's probe: (bus, name, parent, channel).
using StrobeProbe = CStrobeDriver* (*)(CSMBusController*, const char*, CObject*, unsigned long);
/// A module-storage probe: (bus, name, parent).
using NVStorageProbe = CObject* (*)(CSMBusController*, const char*, CObject*);

/// A row of a sensor table: the probe and the `Create` of its tuning class. A null probe ends the
/// table, whose closing row is all null.
struct sSensorProbeRow {
  SensorProbe probe;
  SensorTuningCreate create;
};
struct sFakeSensorProbeRow {
  FakeSensorProbe probe;
  SensorTuningCreate create;
};
static_assert(sizeof(sSensorProbeRow) == 2 * sizeof(void*) &&
              offsetof(sSensorProbeRow, create) == sizeof(void*));
static_assert(sizeof(sFakeSensorProbeRow) == sizeof(sSensorProbeRow));

/// Rows of the focus table with its null row.
inline constexpr size_t kFocusProbeRows = 18;
/// Rows of the stabiliser table with its null row.
inline constexpr size_t kOisProbeRows = 6;

/// The focus actuators, ROHM closed-loop chips first; one probe a row.
extern const AutoFocusProbe _focusArray[kFocusProbeRows];
/// The focus-and-stabiliser chips, tried from the first row when no focus actuator answered.
extern const AutoFocusProbe _oisArray[kOisProbeRows];
