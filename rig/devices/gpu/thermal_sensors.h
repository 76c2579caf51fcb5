// The GPU's thermal sensor block with its alarm path: eight sensors with a temperature each that
// a scenario sets, alarms armed by the firmware's thresholds, the die temperature, and the
// interrupt controller whose alarm event drives the wrapper's line 4 until every alarm is
// acknowledged. A raised alarm output stays quiet until the firmware re-arms it.
//
//   ThermalSensors sensors(board, wrapper);
//   sensors.SetTemperature(2, 95.0);   // an armed alarm of sensor 2 at or below 95 °C fires
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/kernel/wrapper.h"

namespace rig {

class ThermalSensors {
 public:
  static constexpr uint32_t kSensors = 8, kAlarms = 6;

  ThermalSensors(Board& board, Wrapper& wrapper);

  void SetTemperature(uint32_t sensor, double celsius);
  /// The die temperature of the temperature block (window 7).
  void SetDieTemperature(double celsius) { die_celsius_ = celsius; }
  /// The sensor stops giving valid readings.
  void SetInvalid(uint32_t sensor);
  /// Fires an alarm as if its threshold had been crossed, armed or not.
  void RaiseAlarm(uint32_t sensor, uint32_t alarm);
  /// Raises the alarm line with an event that is not the alarm event.
  void RaiseForeignEvent(uint32_t event);

  /// Alarm status bits (24 to 29) of a sensor, as the firmware sees them.
  uint32_t status(uint32_t sensor) const { return sensors_[sensor].status; }
  uint32_t threshold(uint32_t sensor, uint32_t alarm) const {
    return sensors_[sensor].thresholds[alarm];
  }
  bool armed(uint32_t sensor, uint32_t alarm) const { return sensors_[sensor].armed >> alarm & 1; }
  /// Times the firmware re-armed the alarm output.
  uint32_t rearms() const { return rearms_; }

 private:
  struct Sensor {
    double celsius = 30.0;
    bool valid = true;
    uint32_t armed = 0;  ///< Alarms 0 to 5.
    uint32_t thresholds[kAlarms] = {};
    uint32_t status = 0;
    uint32_t above = 0;  ///< Alarms whose threshold the temperature is at or above.
  };

  /// A register window whose reads and writes the sensors' model may take.
  class Window : public Storage {
   public:
    using Reader = std::optional<uint64_t> (ThermalSensors::*)(uint64_t offset);
    using Writer = void (ThermalSensors::*)(uint64_t offset, uint64_t value);
    Window(ThermalSensors& owner, uint64_t size, Reader reader, Writer writer)
        : Storage(size), owner_(owner), reader_(reader), writer_(writer) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    ThermalSensors& owner_;
    Reader reader_;
    Writer writer_;
  };

  std::optional<uint64_t> SensorRead(uint64_t offset);
  void SensorWrite(uint64_t offset, uint64_t value);
  std::optional<uint64_t> EventRead(uint64_t offset);
  std::optional<uint64_t> DieRead(uint64_t offset);
  void RearmWrite(uint64_t offset, uint64_t value);

  /// Raises the alarms whose threshold the temperature has reached, and drives the line.
  void Evaluate();

  Wrapper& wrapper_;
  std::array<Sensor, kSensors> sensors_{};
  bool output_armed_ = true;
  bool asserted_ = false;
  uint32_t foreign_event_ = 0;
  uint32_t rearms_ = 0;
  double die_celsius_ = 30.0;
  Window sensor_window_, die_window_, controller_window_, rearm_window_;
};

}  // namespace rig
