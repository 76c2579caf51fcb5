// The driver of the pressure sensor on I2C bus 1, behind the "pressure" service. Each finished
// conversion raises the chip's interrupt, on which a program of the bus module reads the six-byte
// result by itself; the driver compensates it on its loop and emits the pressure report.
//
// Conversions are timed in one of three ways. By default (3) a periodic program of the module
// writes the forced-conversion command; in mode 1 the driver's own timer writes it; in mode 0 the
// chip converts by itself in normal mode, and the driver spaces its register changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/SPU/drivers/BMP284Timing.h"
#include "zizov/SPU/drivers/BarometerCompensation.h"
#include "zizov/SPU/sensor/Pressure.h"

class BMP284 final : public Pressure {
 public:
  enum TimingMode : uint32_t { kNormal = 0, kForcedByDriver = 1, kForcedByModule = 3 };

  explicit BMP284(TimingMode timing = kForcedByModule);

 private:
  friend class spu::barometer::Sequencer;
  friend class spu::barometer::ForcedTrigger;

  /// The registers whose values the driver keeps.
  struct Shadows {
    uint8_t config = 0;      ///< 0xF5
    uint8_t measure = 0;     ///< 0xF4
    uint8_t samples = 1;     ///< 0xF2: samples an interrupt.
    uint8_t filter = 0;      ///< 0xF1
    uint8_t power = 0;       ///< 0xF0
    uint8_t interrupts = 0;  ///< 0xEF
  };
  /// The loader's board settings; non-zero is set.
  struct BoardFlags {
    uint32_t pin_variant = 0;  ///< Names the variant.
    uint32_t low_power = 0;    ///< Lowers the probe's score of the variant.
    uint32_t fast = 0;         ///< Allows the fastest intervals.
    uint32_t one_capture = 0;  ///< With the variant: the interrupt of a single sample.
  };

  // The device operations.
  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  Status setPower(bool on) override;
  Status setSampleInterval(uint32_t interval, uint32_t batch) override;
  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override;
  Status writeRegisters(uint16_t reg, Bytes data) override;
  std::span<const uint8_t> registerDumpList() override;
  Status currentInterval(uint32_t& interval) override;
  using PellumSensor::currentInterval;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setCalibration(Bytes record) override;
  void outputModeChanged() override;

  // Start-up.
  Status ConfigureChip();
  Status ReadTrims();
  Status WriteInitialRegisters();
  void InstallRates();
  void RegisterCounters();
  void InstallReadProgram();

  // Registers, on target 0.
  Status Write(uint8_t reg, uint8_t value);
  Status Read(uint8_t reg, uint8_t& value);

  // Samples.
  void OnReadDone();
  void OnTriggerDone();
  void DrainResults();
  void DrainTriggers();
  void HandleResult(const spu::barometer::Result& result, base::Micros time);
  std::optional<spu::barometer::Reading> Compensate(uint32_t raw_pressure,
                                                    uint32_t raw_temperature);
  void RebuildFloatCalibration();
  void SetStep(uint32_t interval);

  // Timing mode 3.
  void StartTriggerProgram(uint32_t interval);

  std::array<KQSMBDevice::Target, 3> targets_{};
  KQSMBDevice device_;
  uint8_t chip_id_ = 0;
  uint8_t revision_ = 0;
  uint8_t format_register_ = 0;  ///< Bits 6-7 of 0xA3.
  Shadows shadows_;
  BoardFlags flags_;
  bool use_device_calibration_ = false;
  bool check_format_ = true;
  bool fast_rate_ = true;
  bool variant_ = true;
  TimingMode timing_;
  float pressure_offset_ = 0;  ///< Pa, taken off every sample.
  bool format_b_ = false;
  std::array<std::byte, 28> device_trims_{};
  std::array<std::byte, 28> stored_trims_{};
  std::optional<spu::barometer::FormatB> float_calibration_;
  double last_fine_ = 0;
  const char* name_ = "BMP284";
  spu::barometer::Sequencer sequencer_{*this};
  spu::barometer::ForcedTrigger forced_{*this};
  uint64_t spurious_ = 0;
  uint32_t clock_u_ = 10000;
  uint32_t clock_w_ = 100;
  uint64_t step_ticks_ = 0;
  int32_t last_pressure_ = 0;
  int32_t last_temperature_ = 0;
  std::array<spu::bus::TransferOp, 2> read_program_{};
  std::array<spu::bus::TransferOp, 2> trigger_program_{};
  uint8_t trigger_command_ = 0;
  RunLoopEventSource results_;
  RunLoopEventSource triggers_;
};
