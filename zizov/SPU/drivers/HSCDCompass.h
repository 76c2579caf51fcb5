// What the two magnetometers of the HSCD family share, over a table that gives each part's place on
// the bus and its register map: register access, the trims, the rate code of the control register,
// the compensation with its properties, the capture program that the chip's interrupt starts and
// its draining, and the last step of the sample path. Each part's driver adds its probe, its start,
// its power and rate steps, and what a capture holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/TransferOp.h"
#include "zizov/SPU/drivers/CompassCompensation.h"
#include "zizov/SPU/sensor/Compass.h"

/// One part of the family.
struct HSCDPart {
  const char* name;
  uint32_t scm;
  uint8_t address;  ///< 7-bit.
  uint16_t direct_channel;
  uint16_t program_channel;
  uint16_t interrupt_pin;
  uint8_t control_register;
  uint8_t rate_mask;       ///< The rate code's bits in the control register.
  uint8_t trims_register;  ///< The first of six.
  std::span<const SensorTableEntry> rates;
  std::span<const uint8_t> dump_list;
};

class HSCDCompass : public Compass {
 public:
  /// The most that one capture holds.
  static constexpr size_t kMostCaptureBytes = 16;

 protected:
  explicit HSCDCompass(const HSCDPart& part);
  ~HSCDCompass() = default;

  Status readRegisters(uint16_t reg, spu::MutableBytes buffer) override;
  Status writeRegisters(uint16_t reg, Bytes data) override;
  std::span<const uint8_t> registerDumpList() override;
  Status currentInterval(uint32_t& interval) override;
  using PellumSensor::currentInterval;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Vector transformSample(const Vector& value) override { return compensation_.Transform(value); }

  const char* name() const { return part_.name; }
  KQSMBScmDevice& device() { return device_; }
  CompassCompensation& compensation() { return compensation_; }
  /// The reply of key 216.
  void set_coarse_scale(bool coarse) { coarse_scale_ = coarse; }

  Status Write(uint8_t reg, uint8_t value);
  Status Read(uint8_t reg, uint8_t& value);
  /// The control register as last written.
  uint8_t control() const { return control_; }
  Status WriteControl(uint8_t value);
  Status ReadTrims();

  /// Drains captures on `loop`.
  void ListenOn(RunLoop& loop) { loop.addEventSource(drain_); }
  /// Replaces the capture program: read `length` bytes from `data_register` at each interrupt,
  /// with room for `captures` of them.
  void StartCaptures(uint8_t data_register, uint16_t length, uint32_t captures);

  /// Compensates one reading and hands it on, with its raw record if the host asked for one. `raw`
  /// is in counts, `field` in µT, `temperature` in 16.16 °C and `celsius` what the compensation's
  /// temperature terms take.
  void Deliver(const std::array<int32_t, 3>& raw, const CompassCompensation::Field& field,
               int32_t temperature, float celsius, base::Micros time);

 private:
  /// One capture: `bytes` is what the program read, `time` when the interrupt came.
  virtual void HandleCapture(std::span<const std::byte> bytes, base::Micros time) = 0;
  void OnCapture();
  void DrainCaptures();

  const HSCDPart& part_;
  KQSMBScmDevice device_;
  CompassCompensation compensation_;
  uint8_t control_ = 0;
  bool coarse_scale_ = false;
  uint16_t capture_bytes_ = 0;
  std::array<spu::bus::TransferOp, 2> program_{};
  RunLoopEventSource drain_;
};
