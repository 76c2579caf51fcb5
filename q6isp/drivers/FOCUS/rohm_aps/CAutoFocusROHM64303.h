// The ROHM64303 at 0x0C: the older closed-loop focus chip, whose position sensor at 0x0D reports
// two 12-bit readings (West and East). Each reading becomes a lens position through a sensor table
// built from the calibration, with a table correction; the estimate is their mean. Moves are open
// loop over the focus limits; focus enable and parking are CAutoFocusRohmAps's. Codes are 11-bit,
// 1024 being zero current.
//
// CAutoFocusROHM64303.cpp holds the device side and the moves, rohm64303_tables.cpp the tables
// and the estimate.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusRohmAps.h"

struct sCImageSensorInfo;

namespace rohm_aps {

/// SYNTHETIC placement. The 20 signed words of one sensor's calibration at the front of the record
/// (West at words 0-19, East at 20-39). The cubic and gain coefficients lead, in the order the
/// tables use them; where the other words lie is not given by any maker's data, so this order is
/// the rig's own and the calibration generator writes to it.
struct Rohm64303SensorCal {
  int16_t C[6];         ///< Sensor-table coefficients C0..C5.
  int16_t A[5];         ///< Correction-table coefficients A1..A5.
  int16_t chi;          ///< Weight of the first correction input.
  int16_t beta;         ///< Weight of the reference temperature, /256.
  int16_t d2;           ///< Quadratic weight of the reference temperature, 2^-12.
  int16_t lambda;       ///< Table correction by the first input.
  int16_t rho;          ///< Table correction by the reference temperature, 2^-20.
  int16_t spare[2];     ///< Not read.
  int16_t initialTemp;  ///< "ApsInitialTemp": reference temperature, 8.8 °C.
  int16_t firstInput;   ///< Word 19: the first correction input, 8.8.
};
static_assert(sizeof(Rohm64303SensorCal) == 40);
inline constexpr size_t kRohm64303CalibrationBytes = 2 * sizeof(Rohm64303SensorCal);

/// One sensor's two tables: F maps a reading to µm, G a position to a reading correction.
class Rohm64303Tables {
 public:
  static constexpr int kSensorPoints = 411;     ///< u = -2048, -2038, ..., 2052.
  static constexpr int kCorrectionPoints = 28;  ///< v = -100, -80, ..., 440.
  struct Point {
    float at;
    float value;
  };

  Rohm64303Tables();
  ~Rohm64303Tables();
  Rohm64303Tables(const Rohm64303Tables&) = delete;
  Rohm64303Tables& operator=(const Rohm64303Tables&) = delete;

  void Build(const Rohm64303SensorCal& cal);
  /// The lens position (µm) for the raw reading r.
  [[nodiscard]] float Position(float r) const;

 private:
  Rohm64303SensorCal cal_{};
  Point* sensor_;      ///< kSensorPoints, from the heap at construction.
  Point* correction_;  ///< kCorrectionPoints.
};

}  // namespace rohm_aps

class CAutoFocusROHM64303 : public CAutoFocusRohmAps {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long unused);

  CAutoFocusROHM64303(const char* name, CObject* parent, CSMBusController* bus,
                      unsigned long address);
  ~CAutoFocusROHM64303() override;

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  int MoveToPosition(unsigned short position) override;
  using CAutoFocusDevice::MoveToPosition;
  void FocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void FocusLimitsGet(unsigned short* minimum, unsigned short* maximum) override;
  uint32_t SettlingTimeGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  int UpdateZGravity(float gz, bool move) override;
  void FocusDACLimitingEnable(bool enable) override;
  void ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool force) override;
  void APSGetLastDriveValue(int* value) override;
  void APSGetPosition(int* z, int a, int b, float c, bool force) override;
  void APSTriggerPositionRead() override;
  void APSMoveToPosition(int z, int* drive) override;
  using CAutoFocusDevice::APSMoveToPosition;
  void APSCalibrationDataSet(const sApsCalData* cal) override;

 private:
  uint32_t WriteDac(uint16_t code) override;
  void Queue(uint8_t reg, uint16_t value);
  uint32_t TriggerQueued();

  uint16_t chipVersion = 0;
  uint8_t rawSensor[5] = {};
  uint32_t coilReadCounter = 0;
  int32_t coilResistance = 0;
  uint16_t lastWrittenDAC = 1024;
  uint8_t dacBytes[2] = {};  ///< Staged until the trigger that sends them.
  int32_t lastDriveValue = 0;
  uint16_t gravityNeutralLimits[2] = {2047, 1024};
  float currentGravity = -1.0F;
  rohm_aps::Rohm64303SensorCal sensorCal[2] = {};
  rohm_aps::Rohm64303Tables west;
  rohm_aps::Rohm64303Tables east;
};
