/*
 * Models the sensors as state shared by a scenario's calls and four register windows on the bus.
 * Temperatures, thresholds, arming and acknowledgements all end in Evaluate, which latches alarm
 * status per sensor and decides the level of the one interrupt line. Window accesses go to a
 * member function of the model first on reads and last on writes, with plain storage behind them
 * for registers the model does not compute.
 */
#include "rig/devices/gpu/thermal_sensors.h"

#include <cmath>
#include <optional>

#include "gpufw/wire/board.h"
#include "gpufw/wire/power_registers.h"

namespace rig {
namespace {

namespace board = gpufw::wire::board;
namespace sensor_regs = gpufw::wire::sensor_regs;
namespace controller_regs = gpufw::wire::alarm_controller_regs;

const mrl_interrupt_id kLine = kernel::wire::ExternalInterrupt(gpufw::wire::lines::kAlarm);

}  // namespace

ThermalSensors::ThermalSensors(Board& board, Wrapper& wrapper)
    : wrapper_(wrapper),
      sensor_window_(*this, board::kSensorBlockSize, &ThermalSensors::SensorRead,
                     &ThermalSensors::SensorWrite),
      die_window_(*this, board::kSmallBlockSize, &ThermalSensors::DieRead, nullptr),
      controller_window_(*this, board::kSmallBlockSize, &ThermalSensors::EventRead, nullptr),
      rearm_window_(*this, board::kSmallBlockSize, nullptr, &ThermalSensors::RearmWrite) {
  Bus& bus = board.bus();
  bus.AddDevice("gpu sensors", board::kHealthRegisters + board::kSensorBlock,
                board::kSensorBlockSize, sensor_window_);
  bus.AddDevice("gpu die temperature", board::kHealthRegisters + board::kTemperatureBlock,
                board::kSmallBlockSize, die_window_);
  bus.AddDevice("gpu alarm controller", board::kHealthRegisters + board::kAlarmController,
                board::kSmallBlockSize, controller_window_);
  bus.AddDevice("gpu alarm re-arm", board::kHealthRegisters + board::kRearmBlock,
                board::kSmallBlockSize, rearm_window_);
}

// Also makes the sensor valid again, so a periodic caller undoes an earlier SetInvalid. An index
// of kSensors or more throws from at().
void ThermalSensors::SetTemperature(uint32_t sensor, double celsius) {
  sensors_.at(sensor).celsius = celsius;
  sensors_.at(sensor).valid = true;
  Evaluate();
}

// The last temperature is kept and still compared with the thresholds; only the register reading
// changes, to 0.
void ThermalSensors::SetInvalid(uint32_t sensor) { sensors_.at(sensor).valid = false; }

// Leaves the crossing record in `above` alone, so a real crossing of the same threshold can still
// fire later. Alarm 2 sets status bit 26.
void ThermalSensors::RaiseAlarm(uint32_t sensor, uint32_t alarm) {
  sensors_.at(sensor).status |= 1u << (sensor_regs::kAlarmShift + alarm);
  Evaluate();
}

// The event is remembered because Evaluate recomputes the line and would otherwise drop it at the
// next change.
void ThermalSensors::RaiseForeignEvent(uint32_t event) {
  foreign_event_ = event;
  wrapper_.SetLevel(kLine, true);
}

void ThermalSensors::Evaluate() {
  bool pending = false;
  for (Sensor& sensor : sensors_) {
    // An alarm fires when the temperature reaches its threshold, once a crossing.
    for (uint32_t a = 0; a < kAlarms; ++a) {
      // Arming is part of the condition, so arming an alarm on a sensor that is already hot counts
      // as a crossing. With a threshold of 95, readings of 94, 96, 97 fire once, at 96; the alarm
      // can fire again only after a reading below 95.
      const bool above = (sensor.armed >> a & 1) != 0 && sensor.celsius >= sensor.thresholds[a];
      if (above && (sensor.above >> a & 1) == 0)
        sensor.status |= 1u << (sensor_regs::kAlarmShift + a);
      sensor.above = (sensor.above & ~(1u << a)) | uint32_t{above} << a;
    }
    pending = pending || sensor.status != 0;
  }
  // Asserting uses up the arming. If every alarm is acknowledged and a new one comes before a
  // re-arm, its status bit is set but asserted_ stays false.
  if (pending && output_armed_) {
    asserted_ = true;
    output_armed_ = false;
  }
  if (!pending) asserted_ = false;
  wrapper_.SetLevel(kLine, asserted_ || foreign_event_ != 0);
}

namespace {

/// Which sensor's `reg` lies at `offset`, if any: sensor t's registers are t x 512 above sensor
/// 0's.
std::optional<uint32_t> SensorAt(uint64_t offset, uint64_t reg) {
  // The first test keeps the unsigned subtraction from wrapping. An offset of reg + 1024 gives
  // sensor 2, while reg + 4096 would be sensor 8 and is refused.
  if (offset < reg || (offset - reg) % sensor_regs::kStride != 0) return std::nullopt;
  const uint64_t t = (offset - reg) / sensor_regs::kStride;
  if (t >= ThermalSensors::kSensors) return std::nullopt;
  return static_cast<uint32_t>(t);
}

}  // namespace

uint64_t ThermalSensors::Window::Read(uint64_t offset, unsigned size) {
  if (reader_ != nullptr) {
    if (const std::optional<uint64_t> value = (owner_.*reader_)(offset)) return *value;
  }
  return Storage::Read(offset, size);
}

void ThermalSensors::Window::Write(uint64_t offset, unsigned size, uint64_t value) {
  // Storing first lets registers without a reader case, such as the thresholds, read back what was
  // written.
  Storage::Write(offset, size, value);
  if (writer_ != nullptr) (owner_.*writer_)(offset, value);
}

namespace {
// Fixed point in steps of 1/64 °C, rounded to nearest: 95.5 °C becomes 6112 before it is placed in
// the field.
uint32_t Units(double celsius) {
  return static_cast<uint32_t>(
      sensor_regs::kTemperatureValue.of(static_cast<uint32_t>(std::lround(celsius * 64))));
}
}  // namespace

std::optional<uint64_t> ThermalSensors::SensorRead(uint64_t offset) {
  if (const auto t = SensorAt(offset, sensor_regs::kTemperature)) {
    const Sensor& sensor = sensors_[*t];
    return sensor.valid ? sensor_regs::kValid.mask() | Units(sensor.celsius) : 0;
  }
  if (const auto t = SensorAt(offset, sensor_regs::kAlarmStatus)) return sensors_[*t].status;
  return std::nullopt;
}

void ThermalSensors::SensorWrite(uint64_t offset, uint64_t value) {
  const auto word = static_cast<uint32_t>(value);
  const uint32_t alarm_bits = word & sensor_regs::kAlarmBits;
  if (const auto t = SensorAt(offset, sensor_regs::kCommand)) {
    // Arming only adds bits; a command with an alarm's bit clear leaves that alarm as it was.
    sensors_[*t].armed |= alarm_bits >> sensor_regs::kAlarmShift;
  } else if (const auto t = SensorAt(offset, sensor_regs::kAlarmAcknowledge)) {
    sensors_[*t].status &= ~alarm_bits;
  } else if (const auto t = SensorAt(offset, sensor_regs::kAlarmStatus)) {
    sensors_[*t].status &= ~alarm_bits;
  } else {
    for (uint32_t a = 0; a < kAlarms; ++a) {
      // The word is kept as whole degrees and compared directly with the temperature in Evaluate.
      if (const auto t = SensorAt(offset, sensor_regs::Threshold(a)))
        sensors_[*t].thresholds[a] = word;
    }
  }
  // A lowered threshold can fire at once, and acknowledging the last alarm releases the output.
  Evaluate();
}

std::optional<uint64_t> ThermalSensors::DieRead(uint64_t offset) {
  if (offset != 0) return std::nullopt;
  return sensor_regs::kValid.mask() | Units(die_celsius_);
}

std::optional<uint64_t> ThermalSensors::EventRead(uint64_t offset) {
  if (offset != controller_regs::kEvent) return std::nullopt;
  // A foreign event hides the alarm event while both are present.
  if (foreign_event_ != 0) return foreign_event_;
  return asserted_ ? controller_regs::kAlarmEvent : 0;
}

void ThermalSensors::RearmWrite(uint64_t offset, uint64_t value) {
  if (offset != gpufw::wire::rearm_regs::kAlarmOutput || value != gpufw::wire::rearm_regs::kRearm)
    return;
  ++rearms_;
  output_armed_ = true;
  // An alarm still pending asserts the output again right here and uses up the new arming.
  Evaluate();
}

}  // namespace rig
