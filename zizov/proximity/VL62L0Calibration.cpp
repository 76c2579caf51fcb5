// The VL62L0's two calibrations: the detection threshold, stepped until the sensor's count of
// threshold crossings meets its target, and the oscillator, counted against a gate pulse of known
// length and trimmed in steps of 0.52 %.
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "kernel/core/thread.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"
#include "zizov/proximity/VL62L0.h"
#include "zizov/wire/proximity_sensor.h"

namespace proximity {

using spu::Status;
namespace {

namespace chip = spu::proximity::sensor;
namespace reg = chip::reg;
namespace trim_mode = chip::trim_mode;

constexpr uint32_t kTargetCount = 384;
constexpr uint8_t kMostThreshold = 42;
constexpr int kMostSteps = 10;
constexpr std::byte kCalibrationLevel[] = {std::byte{0x00}, std::byte{0x15}};

/// Pin modes of the trim: an output for the gate, then back to the sensor's data-ready trigger on
/// the SCM, or to a plain input on I2C, whose data-ready source sets its own interrupt mode.
constexpr uint32_t kGateOutput = 0x801, kScmTrigger = 0x807, kInput = 0x800;
constexpr uint8_t kCodeMost = 127;
constexpr double kTrimStep = 0.0052;
constexpr base::Micros kGate{1000};

uint32_t BigEndian(std::span<const std::byte> bytes) {
  uint32_t value = 0;
  for (const std::byte b : bytes) value = value << 8 | std::to_integer<uint32_t>(b);
  return value;
}

}  // namespace

Status VL62L0::MeasureThreshold(uint8_t code, uint32_t& count) {
  const uint8_t base = memory_.threshold_base();
  const std::byte start[] = {std::byte(static_cast<uint8_t>(code - base)), std::byte{chip::kGo}};
  SPU_TRY(WriteBytes(reg::kThreshold, start));
  MRL_thread_sleep(base::Micros(1037));
  std::array<std::byte, 4> bytes{};
  SPU_TRY(Read(reg::kThresholdCount, bytes));
  count = BigEndian(bytes);
  return spu::kOk;
}

Status VL62L0::CalibrateThreshold() {
  const uint8_t base = memory_.threshold_base();
  Status status = WriteBytes(reg::kLevel, kCalibrationLevel);
  uint8_t code = threshold_code_;
  if (code <= base) code = static_cast<uint8_t>(base + 1);
  code = std::min(code, kMostThreshold);
  uint32_t count = kTargetCount;
  if (status == spu::kOk) status = MeasureThreshold(code, count);
  if (status == spu::kOk && count > kTargetCount) {
    for (int step = 0; step < kMostSteps && code > base && count > kTargetCount; ++step) {
      --code;
      status = MeasureThreshold(code, count);
      if (status != spu::kOk) break;
    }
    ++code;
  } else if (status == spu::kOk && count < kTargetCount) {
    for (int step = 0; step < kMostSteps && code < kMostThreshold && count < kTargetCount; ++step) {
      ++code;
      status = MeasureThreshold(code, count);
      if (status != spu::kOk) break;
    }
  }
  if (status != spu::kOk) CountFailure(&SensorCounters::threshold_failure);
  const std::byte level[] = {std::byte(last_level_ >> 8), std::byte(last_level_ & 0xFF)};
  (void)WriteBytes(reg::kLevel, level);
  std::array<std::byte, 1> ready{};
  (void)Read(reg::kStatus, ready);
  if (status == spu::kOk) threshold_code_ = code;
  const Status written = Write(reg::kThreshold, threshold_code_);
  return status != spu::kOk ? status : written;
}

Status VL62L0::TrimOscillator() {
  const uint16_t pin = pin_;
  mrl_gpio_controller& gpio = SPU_gpio_controller(pin);
  if (const MRL_status s = gpio.Configure(spu::PinNumber(pin), kGateOutput); s != MRL_ST_OK)
    SPU_ERROR("Configuring GPIO on SOC for oscillator trim returned error 0x%X", s);
  if (const Status s = PowerUpOscillator(); s != spu::kOk)
    SPU_ERROR("Enabling Oscillator returned error 0x%X", s);
  (void)Checked(reg::kTrimA, 1);
  (void)Checked(reg::kTrimB, 1);
  MRL_thread_sleep(base::Micros(110));
  (void)Checked(reg::kTrimMode, trim_mode::kTrim);
  (void)Checked(reg::kTrimPulse, chip::kTrimPulseOn);

  if (const Status s = pulse_.start(kGate, true); s != spu::kOk)
    SPU_ERROR("Generation of Pulse returned error: 0x%X", s);
  MRL_thread_sleep(base::Micros(1100));
  uint32_t ticks = 0;
  pulse_.result(ticks);
  std::array<std::byte, 2> counted{};
  const Status read = CheckedRead(reg::kCycles, counted);
  const uint32_t cycles = read == spu::kOk ? BigEndian(counted) : 0;

  Status status = spu::kOk;
  if (cycles == 0) {
    SPU_ERROR("Brevant oscillator trim attempted and failed! Invalid number of clock cycles");
    CountFailure(&SensorCounters::trim_failure);
    status = spu::kError;
  } else {
    Retrim(ticks, cycles);
  }

  (void)Checked(reg::kTrimPulse, 0);
  (void)Checked(reg::kTrimMode, trim_mode::kNormal);
  (void)gpio.Configure(spu::PinNumber(pin), on_i2c() ? kInput : kScmTrigger);
  (void)Checked(reg::kTrimA, 0);
  (void)Checked(reg::kTrimB, 0);
  PowerDownOscillator();
  SetupWrites();
  return status;
}

/// Steps the trim code until the estimate lies within three quarters of a step of the target.
void VL62L0::Retrim(uint32_t ticks, uint32_t cycles) {
  const uint64_t length = base::DivideOrZero(uint64_t{ticks} * 1'000'000, base::kCounterHz);
  const int64_t measured = static_cast<int64_t>(base::DivideOrZero(uint64_t{1'000'000}, length)) *
                           static_cast<int64_t>(cycles);
  const double target = static_cast<double>(memory_.multiplier(index_)) * 1e6;
  const auto step = static_cast<int64_t>(target * kTrimStep);
  const bool below = static_cast<int64_t>(static_cast<double>(measured) - target) < 0;
  double estimate = static_cast<double>(measured);
  int code = trim_code_;
  while (std::fabs(estimate - target) > 0.75 * static_cast<double>(step)) {
    if (below) {
      if (code == 0) break;
      estimate *= 1 + kTrimStep;
      --code;
    } else {
      if (code == kCodeMost) break;
      estimate *= 1 - kTrimStep;
      ++code;
    }
  }
  const int change = code - trim_code_;
  memory_.set_residual(
      index_, static_cast<float>(
                  (static_cast<double>(measured) - static_cast<double>(step * change)) / target));
  if (change != 0) {
    trim_code_ = static_cast<uint8_t>(code);
    (void)Write(reg::kTrimCode, trim_code_);
  }
}

}  // namespace proximity
