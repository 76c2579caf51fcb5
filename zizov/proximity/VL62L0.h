// The driver of the VL62L0 time-of-flight proximity sensor: register access through the bus that
// the board puts it on (an SCM-driven bus, or an always-on I2C bus), probe and start-up from the
// sensor's calibration memory, standby and wake, the measurement configuration and start, the
// data-ready path that fetches each result (the SCM's read program, or the sensor's pin), and the
// threshold and oscillator calibrations. All of it runs on the "prox" run loop but the register
// window of report 0xB2.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/SPU/bus/i2c/i2cdevice.h"
#include "zizov/SPU/serial/PulseMeasurement.h"
#include "zizov/SPU/service/GpioRunLoopEventSource.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/proximity/VL62L0Memory.h"
#include "zizov/wire/proximity_sensor.h"

namespace proximity {

inline constexpr spu::Status kDeviceError = static_cast<spu::Status>(0xE00002E9);
inline constexpr spu::Status kWriteLocked = static_cast<spu::Status>(0xE00002C4);
inline constexpr spu::Status kNotWritable = static_cast<spu::Status>(0xE00002CF);

/// Counted under the service's statistics lock.
struct SensorCounters {
  uint16_t bad_condition;
  uint16_t bus_failure;
  uint16_t trim_failure;
  uint16_t threshold_failure;
};

/// Where the board puts the sensor. With no controller it is on the SCM-driven bus.
struct SensorBus {
  I2CController* i2c;
  uint16_t interrupt_pin;
};

/// The last result.
struct SensorResult {
  std::array<uint32_t, 6> counter;
  uint32_t repetitions;  ///< N: the first 24-bit count plus one.
  uint32_t second_count;
  uint8_t status;
  std::array<uint8_t, 2> spad_bytes;  ///< As register 166 gave them.
  float effective_spads;
};

class VL62L0 {
 public:
  using Status = spu::Status;
  /// (success, finish time in µs)
  using Completion = void (*)(void* context, bool success, base::Micros finish);
  static constexpr uint8_t kAllSpads = spu::proximity::sensor::kAllSpads;
  /// The detection level pair of each calibration index, sent most significant byte first.
  static constexpr std::array<uint16_t, 4> kDefaultLevels{650, 652, 662, 663};
  /// What report 0xB2 may not write.
  static constexpr std::array<uint8_t, 15> kReserved{9,  21, 22,  23,  29,  52,  53, 93,
                                                     94, 95, 100, 109, 110, 168, 169};

  VL62L0();

  /// Builds the register device and the data-ready path of `bus` on `loop`; the counters stay the
  /// caller's.
  void Setup(const SensorBus& bus, RunLoop& loop, mrl_lock& statistics, SensorCounters& counters,
             Completion completion, void* context);
  [[nodiscard]] Status Probe();
  /// Everything after the probe: reset, calibration memory, self-check, SPAD groups, configuration.
  [[nodiscard]] Status StartUp();
  [[nodiscard]] Status ConfigureMeasurement();
  [[nodiscard]] Status EnterStandby();
  [[nodiscard]] Status LeaveStandby();

  // The scheduler's register updates.
  [[nodiscard]] Status WriteSpadMap(bool custom);
  [[nodiscard]] Status WritePulse(uint8_t setting);
  [[nodiscard]] Status WriteIndex(uint8_t index);
  [[nodiscard]] Status WriteGainWord(uint16_t word);
  /// 0 selects the index's default pair.
  [[nodiscard]] Status WriteLevel(uint16_t pair);

  [[nodiscard]] Status StartMeasurement(uint8_t spad_byte);
  void EnableDataReady(bool on);
  [[nodiscard]] Status CalibrateThreshold();
  [[nodiscard]] Status TrimOscillator();
  [[nodiscard]] Status ReadSerial() { return memory_.ReadSerial(*this); }

  /// Report 0xB2's window. A write that covers a reserved register is refused.
  [[nodiscard]] Status ReadWindow(uint8_t first, std::span<std::byte> out);
  [[nodiscard]] Status WriteWindow(uint8_t first, std::span<const std::byte> data);

  // Raw access, for the memory reader.
  [[nodiscard]] Status Write(uint8_t reg, uint8_t value);
  [[nodiscard]] Status WriteBytes(uint8_t reg, std::span<const std::byte> data);
  [[nodiscard]] Status Read(uint8_t reg, std::span<std::byte> out);

  const SensorMemory& memory() const { return memory_; }
  SensorMemory& memory() { return memory_; }
  const SensorResult& result() const { return result_; }
  uint8_t index() const { return index_; }
  float scale() const { return memory_.scale(index_); }
  uint8_t pulse_setting() const { return pulse_setting_; }
  uint8_t pulse_code() const {
    namespace code = spu::proximity::sensor::pulse_code;
    return pulse_setting_ == 1 ? code::kShort : code::kLong;
  }
  uint8_t threshold_code() const { return threshold_code_; }
  uint8_t trim_code() const { return trim_code_; }
  uint16_t last_level() const { return last_level_; }
  uint8_t spad_byte() const { return spad_byte_; }
  bool standby() const { return standby_; }
  bool on_i2c() const { return i2c_.has_value(); }

 private:
  void OnCapture();
  void HandleDataReady();
  /// kNone: no measurement was under way (a refused start's signal), so nothing is delivered.
  enum class Fetch : uint8_t { kNone, kFailed, kGood };
  /// Each takes the status and the result block into `capture`, counting what failed; `finish` is
  /// when the result was ready.
  Fetch TakeScmCapture(std::span<std::byte> capture, base::Micros& finish);
  Fetch FetchI2CResult(std::span<std::byte> capture, base::Micros& finish);
  void CountFailure(uint16_t SensorCounters::* counter);
  [[nodiscard]] Status Checked(uint8_t reg, uint8_t value);
  [[nodiscard]] Status CheckedRead(uint8_t reg, std::span<std::byte> out);
  void Reset();
  [[nodiscard]] Status PowerUpOscillator();
  void PowerDownOscillator();
  void SetupWrites();
  [[nodiscard]] Status WriteReferences();
  [[nodiscard]] Status SelfCheck();
  [[nodiscard]] Status MeasureThreshold(uint8_t code, uint32_t& count);
  void InstallProgram();
  void Retrim(uint32_t ticks, uint32_t cycles);

  KQSMBScmDevice device_;
  KQSMBScmDevice::Sequences sequences_;
  RunLoopEventSource data_ready_;
  /// On an always-on I2C bus: the register device, and the sensor's pin as the data-ready source.
  std::optional<i2cdevice> i2c_;
  GpioRunLoopEventSource pin_ready_;
  uint16_t pin_ = spu::proximity::board::kInterruptPin;
  /// The gate of the oscillator trim, on the sensor's own pin.
  GpioPulseMeasurement pulse_;
  SensorMemory memory_;
  mrl_lock* statistics_ = nullptr;
  SensorCounters* counters_ = nullptr;
  Completion completion_ = nullptr;
  void* context_ = nullptr;
  SensorResult result_{};
  uint8_t index_ = 3;
  uint8_t trim_code_ = 0;
  uint8_t spad_byte_ = kAllSpads;
  uint8_t threshold_code_ = 0;
  uint8_t pulse_setting_ = 8;
  uint16_t last_level_ = 0;
  uint16_t gain_word_ = 0;
  bool standby_ = false;
  bool measuring_ = false;  ///< A measurement was started and its result not yet taken.
};

}  // namespace proximity
