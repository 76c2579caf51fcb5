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
      sensor_window_(*this),
      die_window_(*this),
      controller_window_(*this),
      rearm_window_(*this) {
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

void ThermalSensors::SetTemperature(uint32_t sensor, double celsius) {
  sensors_.at(sensor).celsius = celsius;
  sensors_.at(sensor).valid = true;
  Evaluate();
}

void ThermalSensors::SetInvalid(uint32_t sensor) { sensors_.at(sensor).valid = false; }

void ThermalSensors::RaiseAlarm(uint32_t sensor, uint32_t alarm) {
  sensors_.at(sensor).status |= 1u << (sensor_regs::kAlarmShift + alarm);
  Evaluate();
}

void ThermalSensors::RaiseForeignEvent(uint32_t event) {
  foreign_event_ = event;
  wrapper_.SetLevel(kLine, true);
}

void ThermalSensors::Evaluate() {
  bool pending = false;
  for (Sensor& sensor : sensors_) {
    // An alarm fires when the temperature reaches its threshold, once a crossing.
    for (uint32_t a = 0; a < kAlarms; ++a) {
      const bool above = (sensor.armed >> a & 1) != 0 && sensor.celsius >= sensor.thresholds[a];
      if (above && (sensor.above >> a & 1) == 0)
        sensor.status |= 1u << (sensor_regs::kAlarmShift + a);
      sensor.above = (sensor.above & ~(1u << a)) | uint32_t{above} << a;
    }
    pending = pending || sensor.status != 0;
  }
  if (pending && output_armed_) {
    asserted_ = true;
    output_armed_ = false;
  }
  if (!pending) asserted_ = false;
  wrapper_.SetLevel(kLine, asserted_ || foreign_event_ != 0);
}

ThermalSensors::SensorWindow::SensorWindow(ThermalSensors& owner)
    : Storage(board::kSensorBlockSize), owner_(owner) {}

namespace {

/// Which sensor's `reg` lies at `offset`, if any: sensor t's registers are t x 512 above sensor
/// 0's.
std::optional<uint32_t> SensorAt(uint64_t offset, uint64_t reg) {
  if (offset < reg || (offset - reg) % sensor_regs::kStride != 0) return std::nullopt;
  const uint64_t t = (offset - reg) / sensor_regs::kStride;
  if (t >= ThermalSensors::kSensors) return std::nullopt;
  return static_cast<uint32_t>(t);
}

}  // namespace

uint64_t ThermalSensors::SensorWindow::Read(uint64_t offset, unsigned size) {
  if (const auto t = SensorAt(offset, sensor_regs::kTemperature)) {
    const Sensor& sensor = owner_.sensors_[*t];
    if (!sensor.valid) return 0;
    const auto units = static_cast<uint32_t>(std::lround(sensor.celsius * 64)) & 0x7FFF;
    return sensor_regs::kValid.mask() | units;
  }
  if (const auto t = SensorAt(offset, sensor_regs::kAlarmStatus)) return owner_.sensors_[*t].status;
  return Storage::Read(offset, size);
}

void ThermalSensors::SensorWindow::Write(uint64_t offset, unsigned size, uint64_t value) {
  Storage::Write(offset, size, value);
  const auto word = static_cast<uint32_t>(value);
  const uint32_t alarm_bits = word & sensor_regs::kAlarmBits;
  if (const auto t = SensorAt(offset, sensor_regs::kCommand)) {
    owner_.sensors_[*t].armed |= alarm_bits >> sensor_regs::kAlarmShift;
  } else if (const auto t = SensorAt(offset, sensor_regs::kAlarmAcknowledge)) {
    owner_.sensors_[*t].status &= ~alarm_bits;
  } else if (const auto t = SensorAt(offset, sensor_regs::kAlarmStatus)) {
    owner_.sensors_[*t].status &= ~alarm_bits;
  } else {
    for (uint32_t a = 0; a < kAlarms; ++a) {
      if (const auto t = SensorAt(offset, sensor_regs::Threshold(a)))
        owner_.sensors_[*t].thresholds[a] = word;
    }
  }
  owner_.Evaluate();
}

namespace {
uint32_t Units(double celsius) { return static_cast<uint32_t>(std::lround(celsius * 64)) & 0x7FFF; }
}  // namespace

ThermalSensors::DieWindow::DieWindow(ThermalSensors& owner)
    : Storage(board::kSmallBlockSize), owner_(owner) {}

uint64_t ThermalSensors::DieWindow::Read(uint64_t offset, unsigned size) {
  if (offset != 0) return Storage::Read(offset, size);
  return sensor_regs::kValid.mask() | Units(owner_.die_celsius_);
}

ThermalSensors::ControllerWindow::ControllerWindow(ThermalSensors& owner)
    : Storage(board::kSmallBlockSize), owner_(owner) {}

uint64_t ThermalSensors::ControllerWindow::Read(uint64_t offset, unsigned size) {
  if (offset != controller_regs::kEvent) return Storage::Read(offset, size);
  if (owner_.foreign_event_ != 0) return owner_.foreign_event_;
  return owner_.asserted_ ? controller_regs::kAlarmEvent : 0;
}

ThermalSensors::RearmWindow::RearmWindow(ThermalSensors& owner)
    : Storage(board::kSmallBlockSize), owner_(owner) {}

void ThermalSensors::RearmWindow::Write(uint64_t offset, unsigned size, uint64_t value) {
  Storage::Write(offset, size, value);
  if (offset != gpufw::wire::rearm_regs::kAlarmOutput || value != gpufw::wire::rearm_regs::kRearm)
    return;
  ++owner_.rearms_;
  owner_.output_armed_ = true;
  owner_.Evaluate();
}

}  // namespace rig
