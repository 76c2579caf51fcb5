/*
 * Merges the needs of an accelerometer and a gyroscope service into one chip setup and turns the
 * chip's FIFO bursts into timed samples for both. After probe has identified the chip and start
 * has set it up, setPower and setSampleInterval record what a service wants, and the Apply methods
 * write the merged result to the rate, decimation and FIFO registers. Data comes back the other
 * way: OnCapture signals the event source, Drain fetches the captures on the loop, and HandleFrame
 * passes samples to the enabled services. The two paths share watermark_, step_, expected_code_
 * and power_mask_, so a change to one of these must keep the register, the capture program and the
 * timestamps in step.
 */
#include "zizov/SPU/drivers/BMI262.h"

#include <algorithm>
#include <cstdio>

#include "base/bits.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/wire/buses.h"
#include "zizov/wire/imu.h"

namespace {

using spu::Status;
using spu::bus::OpType;
using spu::bus::TransferOp;

namespace reg = spu::imu::reg;
namespace fifo_control = spu::imu::fifo_control;
namespace rate = spu::imu::rate;
namespace decimation = spu::imu::decimation;
namespace frame = spu::imu::frame;
using spu::imu::Frame;

// Bits of the rate register that ApplyDecimation decides. ApplyPowerMask and ApplyInterval rebuild
// the rest of that register and must carry these bits over.
constexpr uint8_t kDutyCycles =
    static_cast<uint8_t>(rate::kAccelDutyCycle.mask() | rate::kGyroDutyCycle.mask());

// Slept after the targets are configured and before the first register access, in both probe and
// start.
constexpr base::Micros kSettle{10'000};
constexpr uint32_t kLowPower = 2;

/// Interval (µs) to rate code, longest first.
constexpr SensorTableEntry kRates[] = {{20000, 4}, {10000, 3}, {5000, 2}, {2500, 1}, {1250, 0}};
/// Accelerometer ranges (g) to codes, by part.
constexpr SensorTableEntry kAccelRangesEarly[] = {{3, 3}, {6, 2}, {13, 1}, {26, 0}};
// The same range has different codes in different tables: 8 g is code 2 here and code 1 in the
// narrow table, so the right table must be chosen before a range is written.
constexpr SensorTableEntry kAccelRangesWide[] = {{4, 3}, {8, 2}, {16, 1}, {32, 0}};
constexpr SensorTableEntry kAccelRangesNarrow[] = {{2, 3}, {4, 2}, {8, 1}, {16, 0}};
/// Accelerometer filters (Hz) to codes.
constexpr SensorTableEntry kFilters[] = {{0, 0x10}, {25, 4}, {50, 3}, {100, 2}, {200, 1}, {400, 0}};
constexpr SensorTableEntry kGyroRanges[] = {{250, 3}, {500, 2}, {1000, 1}, {2000, 0}};
/// Decimation factor to code.
constexpr SensorTableEntry kDecimations[] = {{2, 0}, {4, 1}, {8, 2}, {16, 3}};
/// The gyroscope's full scale for a count of 65536, by range.
constexpr SensorTableEntry kGyroScale[] = {{250, 499}, {500, 999}, {1000, 1998}, {2000, 3997}};

constexpr uint8_t kDumpList[] = {0x00, 0x01, 0x15, 0x17, 0x18, 0x19,
                                 0x1A, 0x1B, 0x1C, 0x1D, 0x2D, 0x16};

/// A trim is accepted only with u × w and v × w in this range.
constexpr uint64_t kLeastTrim = 800'100, kMostTrim = 1'200'000;

/// The SPI channel: 8-bit words, mode 0, at the module's clock divided by 3.
constexpr mrl_scm_channel_config kSpiChannel{
    .chip_select_count = 1, .bus_mode = 0, .clock_source = 0, .clock_divider = 3, .word_bits = 8};

/// What the module is given: a program of at most 48 frames, and a ring of two captures.
alignas(64) constinit std::array<uint32_t, 3904 / 4> program_buffer{};
alignas(64) constinit std::array<uint32_t, 7744 / 4> capture_buffer{};
// Raising this needs a larger capture_buffer, because a capture can hold up to kMostWatermark
// frames.
constexpr uint32_t kCaptures = 2;

// Reads a little-endian value. If the load yields nothing, the result is 0 and the caller gets no
// error.
int16_t Load16(std::span<const std::byte> bytes, size_t at) {
  return base::Load<base::Le<int16_t>>(bytes, at).value_or(base::Le<int16_t>{});
}

std::array<int16_t, 3> Axes(std::span<const std::byte> bytes, size_t at) {
  return {Load16(bytes, at), Load16(bytes, at + 2), Load16(bytes, at + 4)};
}

// The layout of the bytes given to SetTrims. Here w comes before v, unlike in BMI262::Trims, so
// copy the fields by name.
struct TrimRecord {
  base::Le<uint32_t> kind;
  base::Le<uint32_t> u;
  base::Le<uint32_t> w;
  base::Le<uint32_t> v;
};

}  // namespace

BMI262::BMI262(Accel& accel, Gyro& gyro)
    : accel_(accel),
      gyro_(gyro),
      device_(spu::bus::MotionSpiController(), targets_, {.mode = 1, .address_bytes = 1}) {
  namespace board = spu::board;
  // Packs the block into bit 15 above the pin number. Block 1 with pin 5 gives 0x8005; the cast to
  // 16 bits leaves room for just one bit of block.
  const uint16_t pin =
      static_cast<uint16_t>(board::kImuInterruptBlock << 15 | board::kImuInterruptPin);
  device_.initTarget(0, 1, board::kImuDirectChannel, board::kImuChipSelect);
  // Both targets use the same chip select and differ in channel. This second one also gets the
  // interrupt pin, since its program is the one that startTriggered runs.
  device_.initTarget(1, 1, board::kImuProgramChannel, board::kImuChipSelect,
                     &SPU_gpio_controller(pin), board::kImuInterruptPin);
  drain_.init<&BMI262::Drain>(this);
}

// Everything other than kAccel maps to the gyroscope, so a sensor number from outside must be
// range checked first, as ClientTest does.
AccelGyroSensor& BMI262::ServiceOf(Sensor sensor) const {
  if (sensor == kAccel) return accel_;
  return gyro_;
}

// Registers.

Status BMI262::Write(uint8_t reg, uint8_t value) {
  const std::byte data[] = {std::byte{value}};
  const Status status = device_.writeRegister(reg, data);
  if (status != spu::kOk)
    SPU_log(spu::kLogError, "BMI262", __LINE__, "write %#x: %#x", reg, status);
  return status;
}

Status BMI262::Read(uint8_t reg, uint8_t& value) {
  std::byte data[1] = {};
  const Status status = device_.readRegister(reg, data);
  if (status != spu::kOk) SPU_log(spu::kLogError, "BMI262", __LINE__, "read %#x: %#x", reg, status);
  // The value is assigned even when the read failed, so callers must test the status before using
  // it.
  value = std::to_integer<uint8_t>(data[0]);
  return status;
}

Status BMI262::readRegisters(uint16_t reg, spu::MutableBytes buffer) {
  return device_.readRegister(reg, buffer);
}

// Goes straight to the device and leaves filter_register_, rate_register_ and decimation_register_
// as they were. The driver's next write from one of these copies replaces whatever was set here.
Status BMI262::writeRegisters(uint16_t reg, spu::Bytes data) {
  return device_.writeRegister(reg, data);
}

std::span<const uint8_t> BMI262::registerDumpList() { return kDumpList; }

// Life cycle.

Status BMI262::probe(RunLoop&, uint16_t& score) {
  score = kProbeScore;
  device_.configureTarget(0, &kSpiChannel);
  device_.configureTarget(1, &kSpiChannel);
  device_.armTrigger(1);
  MRL_thread_sleep(kSettle);
  uint8_t manufacturer = 0;
  // Each read runs only if the one before succeeded, so status keeps the first error. The device
  // ID and revision stay in members because start chooses its tables by them.
  Status status = Read(reg::kDeviceId, device_id_);
  if (status == spu::kOk) status = Read(reg::kManufacturer, manufacturer);
  if (status == spu::kOk) status = Read(reg::kRevision, revision_);
  if (status == spu::kOk && manufacturer == spu::imu::kManufacturerCode &&
      (device_id_ == spu::imu::kBmi262 || device_id_ == spu::imu::kBmi282)) {
    accel_.linkDriver(*this);
    gyro_.linkDriver(*this);
    SPU_INFO("%s::probe -- Found device with ID: 0x%x, Manufacture ID: 0x%x, Revision ID: 0x%x",
             "BMI262", device_id_, manufacturer, revision_);
    return spu::kOk;
  }
  // Tells a chip that answered with the wrong codes from a bus error, for the log line alone; the
  // caller gets kNoDevice in both cases.
  if (status == spu::kOk) status = spu::kNoDevice;
  SPU_INFO("%s::probe -- Probe error=%x, ID=0x%x", "BMI262", status, device_id_);
  return spu::kNoDevice;
}

Status BMI262::start(RunLoop& loop) {
  device_.configureTarget(0, &kSpiChannel);
  device_.configureTarget(1, &kSpiChannel);
  device_.setBuffers(1, program_buffer, capture_buffer);
  MRL_thread_sleep(kSettle);
  SPU_ASSERT_VALUE(device_id_ == spu::imu::kBmi262 || device_id_ == spu::imu::kBmi282, device_id_);
  // The table must be in place before Initialise, whose setRange call looks up 8 g in it.
  if (device_id_ == spu::imu::kBmi282) {
    accel_ranges_ = kAccelRangesWide;
  } else if (revision_ == spu::imu::kEarlyRevision) {
    accel_ranges_ = kAccelRangesEarly;
  } else if (revision_ == spu::imu::kWideRevisionA || revision_ == spu::imu::kWideRevisionB) {
    accel_ranges_ = kAccelRangesWide;
  } else {
    accel_ranges_ = kAccelRangesNarrow;
  }
  if (Initialise() != spu::kOk) {
    SPU_log(spu::kLogError, "BMI262", __LINE__, "initialisation failed");
    return spu::kError;
  }
  loop.addEventSource(drain_);
  // The source joins the loop disabled. InstallProgram enables it once there is a capture program
  // to drain.
  drain_.disable();
  const char* const part = IsBmi282() ? "BMI282" : "BMI262";
  for (AccelGyroSensor* service :
       {static_cast<AccelGyroSensor*>(&accel_), static_cast<AccelGyroSensor*>(&gyro_)}) {
    service->setIdentity(device_id_, "Bosch", part, "0");
  }
  trims_ = Trims{};
  gyro_.setReferenceRange(Gyro::kReferenceRange);
  // 3997 is the kGyroScale entry for 2000, the range that Initialise leaves selected by writing
  // gyro_bits_ with no range code added.
  gyro_.axisMatrix() = AxisMatrix::Diagonal(3997);
  gyro_range_ = 2000;
  // One burst sends the FIFO register's address and then reads watermark_ whole frames.
  // InstallProgram rebuilds the second operation when the length changes.
  program_ = {
      TransferOp::Inline(OpType::kReadAddress, reg::kFifoData),
      TransferOp::Inline(OpType::kRead, 0, static_cast<uint16_t>(watermark_ * kFrameBytes))};
  RegisterCounters();
  return spu::kOk;
}

Status BMI262::Initialise() {
  // The order matters to a caller: the first failed write ends the sequence, and the FIFO is
  // enabled last, after ranges and interrupt map are set.
  SPU_TRY(Write(reg::kCommand, 0x10));
  SPU_TRY(Write(reg::kFilter, filter_register_));
  SPU_TRY(setRange(kAccel, 8));
  SPU_TRY(Write(reg::kAccelConfig, 0x02));
  SPU_TRY(Write(reg::kGyroRange, gyro_bits_));
  SPU_TRY(Write(reg::kInterruptMap, 0x07));
  SPU_TRY(
      Write(reg::kFifoControl, static_cast<uint8_t>(watermark_ | fifo_control::kEnable.mask())));
  return spu::kOk;
}

void BMI262::RegisterCounters() {
  // The object's address and the address plus one serve as the two channel IDs. The channels also
  // keep pointers to the counters, so this object must outlive them.
  const uint64_t identity = reinterpret_cast<uintptr_t>(this);
  const auto value = [](void* counter) { return *static_cast<uint64_t*>(counter); };
  (void)MRL_ioreport_add_simple_channel(
      {.id = identity, .group = "Slennet_BMI262", .subgroup = "Mismatch_ODR_Packet_Count"}, value,
      &mismatched_rate_);
  (void)MRL_ioreport_add_simple_channel(
      {.id = identity + 1, .group = "Slennet_BMI262", .subgroup = "Invalid_Packet_Count"}, value,
      &invalid_);
}

// The capture program.

void BMI262::InstallProgram() {
  // The read length is fixed when the program is built, so this method has to run after every
  // change of watermark_ while a sensor is on. Otherwise the captures and Drain would disagree on
  // how many frames a burst holds.
  program_[1] =
      TransferOp::Inline(OpType::kRead, 0, static_cast<uint16_t>(watermark_ * kFrameBytes));
  device_.stop(1);
  device_.startTriggered(1, mrl_callback<>::To<&BMI262::OnCapture>(this), program_, kCaptures);
  drain_.enable();
  program_installed_ = true;
}

/// In interrupt context.
void BMI262::OnCapture() { drain_.signal(); }

void BMI262::Drain() {
  // Sized for the largest watermark, so the buffer can live on the stack; used narrows it to the
  // current burst.
  std::array<std::byte, kMostWatermark * kFrameBytes> frames;
  const std::span<std::byte> used = std::span(frames).first(watermark_ * kFrameBytes);
  bool fetched = false;
  base::Micros first_time{};
  base::Ticks time{};
  // One signal may stand for several captures, so the loop runs until there is none left to fetch.
  while (device_.fetchCapture(1, program_, used, &time)) {
    // The capture's time belongs to its last frame, and earlier frames are dated back by step_.
    // With a watermark of 4 and a step of 5000 µs, the frames fall at 15000, 10000, 5000 and 0 µs
    // before it.
    const base::Ticks start = time - step_ * static_cast<int64_t>(watermark_ - 1);
    if (!fetched) first_time = SPU_ticks_to_us(time);
    fetched = true;
    for (uint32_t index = 0; index < watermark_; ++index) {
      HandleFrame(used.subspan(index * kFrameBytes, kFrameBytes),
                  SPU_ticks_to_us(start + step_ * static_cast<int64_t>(index)));
    }
  }
  // Acknowledged even when nothing was fetched, hence ahead of the early return.
  device_.acknowledgeCapture(1);
  if (!fetched) return;
  // The services are notified once per drain, after all samples are delivered, with the time of
  // the first capture fetched.
  for (const Sensor sensor : {kAccel, kGyro}) {
    if (Enabled(sensor)) ServiceOf(sensor).notifySystick(first_time.count());
  }
}

void BMI262::HandleFrame(std::span<const std::byte> bytes, base::Micros time) {
  const uint8_t header = std::to_integer<uint8_t>(bytes[offsetof(Frame, header)]);
  const uint8_t flags = std::to_integer<uint8_t>(bytes[offsetof(Frame, flags)]);
  if (header == frame::kInvalid && flags == frame::kInvalid) return;  // The FIFO ran dry.
  // Reached when the header is invalid but the flags are not. The frame is counted and its tag
  // ignored, yet the flags still decide which samples are taken from it.
  if (header == frame::kInvalid) {
    ++invalid_;
  } else {
    uint32_t tag = frame::kRateTag.in(flags);
    // kRates uses codes 0 to 4, so a larger tag is treated as 0. A tag of 6 therefore counts as a
    // mismatch unless code 0 is expected.
    if (tag >= 5) tag = 0;
    if (tag != expected_code_) ++mismatched_rate_;
  }
  // Done before the samples go out, so both carry this frame's temperature. Until a frame brings
  // one, they carry the initial 0x7FFFFFFF.
  if ((flags & frame::kTemperature) != 0) {
    const int32_t raw = Load16(bytes, offsetof(Frame, temperature));
    // The result is 16.16 fixed point with 512 counts to a degree and an offset of 25: raw 0 gives
    // 25.0 and raw 512 gives 26.0.
    temperature_ = static_cast<int32_t>(int64_t{raw} * 65536 / 512) + 0x190000;
  }
  // The chip may sample a sensor that no service has on, as ApplyPowerMask selects both for the
  // gyroscope alone, so the enabled state is checked as well as the flag.
  if ((flags & frame::kGyro) != 0 && Enabled(kGyro))
    gyro_.sample(Axes(bytes, offsetof(Frame, gyro)), time, temperature_);
  if ((flags & frame::kAccel) != 0 && Enabled(kAccel))
    accel_.sample(Axes(bytes, offsetof(Frame, accel)), time, temperature_);
}

// Units and ranges.

int32_t BMI262::rawToUnits(Sensor sensor, int32_t raw) {
  // A count of 65536 spans twice the range: at 8 g, raw 16384 gives 2 × 8 × 16384 >> 16 = 4. The
  // shift rounds down, so raw -1 gives -1, not 0.
  if (sensor == kAccel) return static_cast<int32_t>(int64_t{2} * accel_range_ * raw >> 16);
  const SensorTableEntry& scale = SPU_table_at_least(kGyroScale, static_cast<int32_t>(gyro_range_));
  // At range 2000 the scale is 3997, so raw 16384 gives 999.
  return static_cast<int32_t>(int64_t{scale.value} * raw >> 16);
}

std::span<const SensorTableEntry> BMI262::rates() { return kRates; }

// The accelerometer's table is empty until start picks one for the chip.
std::span<const SensorTableEntry> BMI262::ranges(Sensor sensor) {
  if (sensor == kAccel) return accel_ranges_;
  return kGyroRanges;
}

std::span<const SensorTableEntry> BMI262::filters() { return kFilters; }

uint32_t BMI262::range(Sensor sensor) { return sensor == kAccel ? accel_range_ : gyro_range_; }

Status BMI262::setRange(Sensor sensor, uint32_t range) {
  const SensorTableEntry& entry = SPU_table_at_least(ranges(sensor), static_cast<int32_t>(range));
  const auto code = static_cast<uint8_t>(entry.value);
  uint8_t value = 0;
  if (sensor == kAccel) {
    SPU_TRY(Read(reg::kAccelRange, value));
    SPU_TRY(Write(reg::kAccelRange, spu::imu::kRangeCode.with(value, code)));
    // Stores the table's range, not the one asked for, and only after the write succeeded, because
    // rawToUnits scales by it.
    accel_range_ = static_cast<uint32_t>(entry.key);
    return spu::kOk;
  }
  SPU_TRY(Read(reg::kGyroRange, value));
  // Clears the range code and the configuration bits but keeps the rest. The write then puts
  // gyro_bits_ back, so a range change also restores the configuration.
  constexpr auto kKept =
      static_cast<uint8_t>(~(spu::imu::kRangeCode.mask() | spu::imu::kGyroConfiguration));
  SPU_TRY(Write(reg::kGyroRange, static_cast<uint8_t>((value & kKept) | gyro_bits_ | code)));
  gyro_range_ = static_cast<uint32_t>(entry.key);
  return spu::kOk;
}

Status BMI262::setFilter(uint32_t hertz) {
  const SensorTableEntry& entry = SPU_table_at_least(kFilters, static_cast<int32_t>(hertz));
  // The kept bits come from the driver's copy, not from the chip. That copy is updated only after
  // the write succeeds.
  const auto value = static_cast<uint8_t>(static_cast<uint8_t>(entry.value) |
                                          (filter_register_ & spu::imu::kFilterKept));
  SPU_TRY(Write(reg::kFilter, value));
  filter_register_ = value;
  filter_ = static_cast<uint32_t>(entry.key);
  return spu::kOk;
}

// Power and rates.

Status BMI262::setPower(Sensor sensor, bool on) {
  const auto mask =
      static_cast<uint8_t>(on ? power_mask_ | 1u << sensor : power_mask_ & ~(1u << sensor));
  // Dropped before the new mask is applied, so that the switched-off sensor no longer counts in
  // ApplyInterval or ApplyDecimation.
  if (!on) requests_[sensor] = {};
  SPU_TRY(ApplyPowerMask(mask));
  // With both sensors off, ApplyPowerMask has already cleared interval_, and there is no rate left
  // to share.
  if (mask == 0) return spu::kOk;
  // The trim follows the mask; each running service learns the rate the chip already has.
  if (interval_ != 0) {
    step_ = StepFor(interval_);
    for (const Sensor running : {kAccel, kGyro}) {
      if (Enabled(running)) ServiceOf(running).setCurrentInterval(interval_);
    }
  }
  // Without this sensor the other one's request alone decides.
  if (!on) SPU_TRY(ApplyInterval());
  return spu::kOk;
}

Status BMI262::ApplyPowerMask(uint8_t mask) {
  power_mask_ = mask;
  // Nothing is written when the mask is the one last applied, so repeated power requests do not
  // restart the capture program.
  if (mask == sent_mask_) return spu::kOk;
  sent_mask_ = mask;
  const uint8_t duty = rate_register_ & kDutyCycles;
  if (mask != 0) {
    // Mask 1 is the accelerometer alone. The gyroscope alone, mask 2, selects both sensors, just
    // like mask 3.
    selection_ =
        static_cast<uint8_t>(rate::kSelection.of(mask == 1 ? rate::kAccelOnly : rate::kBoth));
    // The rate is the last one chosen, or code 0 if none has been; a later ApplyInterval corrects
    // it.
    rate_register_ = static_cast<uint8_t>(selection_ | expected_code_ | duty);
    SPU_TRY(Write(reg::kRate, rate_register_));
    InstallProgram();
    return spu::kOk;
  }
  SPU_TRY(Write(reg::kFifoControl, static_cast<uint8_t>(watermark_)));
  SPU_TRY(
      Write(reg::kFifoControl, static_cast<uint8_t>(watermark_ | fifo_control::kEnable.mask())));
  // Without selection bits neither sensor is chosen. The duty bits survive for the next power-up.
  rate_register_ = duty;
  SPU_TRY(Write(reg::kRate, rate_register_));
  drain_.disable();
  device_.stop(1);
  program_installed_ = false;
  // Zero matches no table rate, so the next ApplyInterval sees a change and writes the rate again.
  interval_ = 0;
  return spu::kOk;
}

Status BMI262::setSampleInterval(Sensor sensor, uint32_t interval, uint32_t batch) {
  // Stored even if the sensor is off; it joins the merge when ApplyInterval runs with that sensor
  // enabled.
  requests_[sensor] = {interval, batch};
  return ApplyInterval();
}

Status BMI262::ApplyInterval() {
  uint32_t merged = 0, batch = 0;
  for (const Sensor sensor : {kAccel, kGyro}) {
    const Request& request = requests_[sensor];
    if (!Enabled(sensor)) continue;
    // The shortest nonzero interval wins, since one chip rate serves both. With the accelerometer
    // at 10000 µs and the gyroscope at 5000 µs, both run at 5000. Batches merge the same way, and
    // zero means no request.
    if (request.interval != 0 && (merged == 0 || request.interval < merged))
      merged = request.interval;
    if (request.batch != 0 && (batch == 0 || request.batch < batch)) batch = request.batch;
  }
  if (merged == 0) return spu::kOk;
  const SensorTableEntry* entry = nullptr;
  (void)SPU_table_at_most(kRates, static_cast<int32_t>(merged), entry);
  const auto interval = static_cast<uint32_t>(entry->key);
  const bool changed = interval != interval_;
  expected_code_ = static_cast<uint32_t>(entry->value);
  bool ratio_changed = false;
  // Comes before the rate register is built below, because it sets the duty bits. It is told
  // whether the interval changed so that the register is written once, not twice.
  SPU_TRY(ApplyDecimation(interval, changed, ratio_changed));
  batch_ = batch;
  // At the same rate the register needs no rebuild here; the batch may still move the watermark,
  // and new ratios are reported to the services.
  if (!changed) {
    SPU_TRY(ApplyWatermark(interval, batch));
    if (ratio_changed) {
      for (const Sensor sensor : {kAccel, kGyro}) {
        if (Enabled(sensor))
          ServiceOf(sensor).setCurrentInterval(interval, std::max(ratios_[sensor], 1u));
      }
    }
    return spu::kOk;
  }
  interval_ = interval;
  for (const Sensor sensor : {kAccel, kGyro}) {
    if (Enabled(sensor)) ServiceOf(sensor).setCurrentInterval(interval);
  }
  step_ = StepFor(interval);
  SPU_TRY(ApplyWatermark(interval, batch));
  // Joins the rate code, the sensor selection and the duty bits. Leaving one out would clear it on
  // the chip.
  rate_register_ =
      static_cast<uint8_t>(expected_code_ | selection_ | (rate_register_ & kDutyCycles));
  return Write(reg::kRate, rate_register_);
}

/// (u × w / rate) µs a frame, as 24 MHz ticks.
base::Ticks BMI262::StepFor(uint32_t interval) const {
  // The interval must not be zero. For 5000 µs the rate is 200, and the default trim gives 5000 ×
  // 200 / 200 = 5000 µs, or 120000 ticks; a u of 5010 would give 120240.
  const uint64_t rate = 1'000'000 / interval;
  return base::Ticks(static_cast<int64_t>(uint64_t{TrimU()} * trims_.w / rate * 24));
}

/// Only the BMI282 decimates, and only a sensor that asks for low power while both run.
Status BMI262::ApplyDecimation(uint32_t interval, bool interval_changed, bool& ratio_changed) {
  if (!IsBmi282() || requests_[kAccel].interval == 0 || requests_[kGyro].interval == 0)
    return spu::kOk;
  for (const Sensor sensor : {kAccel, kGyro}) {
    const uint32_t own = requests_[sensor].interval;
    // A low-power accelerometer asking for 20000 µs while the chip runs at 5000 gets ratio 4. A
    // sensor not in low power gets 1.
    const uint32_t ratio =
        ServiceOf(sensor).requestedPowerMode() == kLowPower && own >= interval ? own / interval : 1;
    if (ratio == ratios_[sensor]) continue;
    ratios_[sensor] = ratio;
    ratio_changed = true;
    const base::Bit& duty = sensor == kAccel ? rate::kAccelDutyCycle : rate::kGyroDutyCycle;
    const base::Field& field = sensor == kAccel ? decimation::kAccel : decimation::kGyro;
    if (ratio >= 2) {
      rate_register_ = duty.with(rate_register_, true);
      const SensorTableEntry& code = SPU_table_at_least(kDecimations, static_cast<int32_t>(ratio));
      decimation_register_ = static_cast<uint8_t>((decimation_register_ & ~field.mask()) |
                                                  field.of(static_cast<uint32_t>(code.value)));
    } else {
      // The old code stays in the decimation register; currentPowerMode reports 0 for a sensor
      // whose duty bit is clear.
      rate_register_ = duty.with(rate_register_, false);
    }
  }
  if (!ratio_changed) return spu::kOk;
  SPU_TRY(Write(reg::kDecimation, decimation_register_));
  // When the interval did change, ApplyInterval writes the rate register itself at its end.
  if (!interval_changed) SPU_TRY(Write(reg::kRate, rate_register_));
  return spu::kOk;
}

Status BMI262::ApplyWatermark(uint32_t interval, uint32_t batch) {
  uint32_t watermark = kMostWatermark;
  if (interval != 0 && batch != 0) {
    // A batch of 40000 µs at 5000 µs gives 8 frames, and 500000 µs would give 100 but is held to
    // 48. A batch shorter than one interval gives 1, as a watermark of 0 would make an empty
    // burst. With no batch asked for, the maximum stands.
    watermark = interval > batch ? 1 : std::min(kMostWatermark, batch / interval);
  }
  if (watermark != watermark_) {
    watermark_ = watermark;
    // The new watermark is written with the enable bit off and then again with it on, before the
    // program is rebuilt for the new length.
    SPU_TRY(Write(reg::kFifoControl, static_cast<uint8_t>(watermark)));
    SPU_TRY(
        Write(reg::kFifoControl, static_cast<uint8_t>(watermark | fifo_control::kEnable.mask())));
    if (power_mask_ != 0) InstallProgram();
  }
  // Runs even if the watermark stayed the same, because the interval may have changed and the
  // batch time is their product.
  for (const Sensor sensor : {kAccel, kGyro}) {
    if (Enabled(sensor)) ServiceOf(sensor).setBatchInterval(watermark_ * interval);
  }
  return spu::kOk;
}

Status BMI262::currentPowerMode(spu::Reply& reply) {
  uint8_t rate_value = 0;
  SPU_TRY(Read(reg::kRate, rate_value));
  const uint32_t mode = (rate_value & kDutyCycles) == 0 ? 1 : 2;
  // A reply with room for fewer than three 32-bit words gets the mode alone: 1 with both duty bits
  // clear, 2 otherwise.
  if (reply.capacity() < 12) return reply.Set(mode);
  uint8_t decimation_value = 0;
  SPU_TRY(Read(reg::kDecimation, decimation_value));
  const uint32_t words[] = {
      mode,
      rate::kAccelDutyCycle.in(rate_value) ? decimation::kAccel.as<uint32_t>(decimation_value) : 0,
      rate::kGyroDutyCycle.in(rate_value) ? decimation::kGyro.as<uint32_t>(decimation_value) : 0};
  return reply.SetBytes(std::as_bytes(std::span(words)));
}

void BMI262::printStatus(Sensor, spu::Reply& stream) {
  // Takes the state from the driver's copy of the register, so printing needs no bus access.
  const auto mode = [&](base::Bit duty) { return duty.in(rate_register_) ? 2 : 1; };
  std::array<char, 96> text;
  const int length = std::snprintf(text.data(), text.size(),
                                   "power-mode=%u[accel: pm=%d, dc=%u], [gyro: pm=%d, dc=%u]",
                                   power_mask_, mode(rate::kAccelDutyCycle), ratios_[kAccel],
                                   mode(rate::kGyroDutyCycle), ratios_[kGyro]);
  // snprintf returns the length the full text would need, or a negative value on error. The count
  // is therefore held between 0 and both the room left and the text that fits in the buffer.
  const size_t room = stream.capacity() - stream.length();
  (void)stream.AppendBytes(std::as_bytes(std::span(text).first(
      std::min({static_cast<size_t>(std::max(length, 0)), room, text.size() - 1}))));
}

// The driver's own properties.

namespace {
namespace key {
inline constexpr uint32_t kTrims = 25, kAccelRequest = 218, kClientTest = 240;
}
/// The client under which key 218 asks the accelerometer for an interval.
constexpr uintptr_t kAccelRequestClient = 0x10000000;
/// Bytes of a trim record of each kind.
constexpr size_t kTrimLengths[] = {0, 8, 12, 16, 16};
}  // namespace

Status BMI262::driverGetProperty(uint32_t key, spu::Reply& reply) {
  if (key != key::kTrims) return spu::kUnsupported;
  // Gives the trim in hundredths of u × w: the default 5000 × 200 / 100 is 10000.
  const auto trim = [&](uint32_t u) { return static_cast<uint32_t>(uint64_t{u} * trims_.w / 100); };
  const uint32_t words[] = {trim(trims_.u_both), trim(trims_.u_accel), trim(trims_.v)};
  return reply.SetBytes(std::as_bytes(std::span(words)));
}

Status BMI262::driverSetProperty(uint32_t key, spu::Bytes data, spu::Context) {
  switch (key) {
    case key::kTrims:
      return SetTrims(data);
    case key::kClientTest:
      return ClientTest(data);
    case key::kAccelRequest: {
      const std::optional<uint32_t> interval = base::Load<uint32_t>(data);
      if (!interval) return SPU_FAIL(spu::kBadArgument);
      // Goes through the service's property 0 like any client's request, so the service sees it
      // beside the others instead of the driver setting the rate directly.
      return SPU_service_set_property(ServiceOf(kAccel).descriptor(), 0, base::BytesOf(*interval),
                                      reinterpret_cast<const void*>(kAccelRequestClient));
    }
    default:
      return spu::kUnsupported;
  }
}

Status BMI262::SetTrims(spu::Bytes data) {
  const std::optional<uint32_t> kind = base::Load<uint32_t>(data);
  // The bounds on kind are tested before it indexes kTrimLengths, so the order of these conditions
  // matters.
  if (!kind || *kind < 1 || *kind > 4 || data.size() < kTrimLengths[*kind])
    return SPU_FAIL(spu::kBadArgument);
  // Zeroed first, so fields beyond the end of a shorter record read as 0. Bytes past 16 are
  // ignored.
  TrimRecord record{};
  std::copy_n(data.begin(), std::min(data.size(), sizeof(record)),
              reinterpret_cast<std::byte*>(&record));
  // A trim replaces only one of a lower kind. After kind 3, another 3 or a 2 is ignored but still
  // reported as success, before its values are checked.
  if (*kind <= trims_.kind) return spu::kOk;
  const uint64_t uw = uint64_t{record.u} * record.w, vw = uint64_t{record.v} * record.w;
  if (uw < kLeastTrim || uw > kMostTrim) return SPU_FAIL(spu::kBadArgument);
  // Kinds 1 and 2 skip this test, as v is required to be in range only from kind 3 on.
  if (*kind >= 3 && (vw < kLeastTrim || vw > kMostTrim)) return SPU_FAIL(spu::kBadArgument);
  // step_ keeps its value for now; the new trim takes effect when setPower or ApplyInterval next
  // calls StepFor.
  trims_ = {.kind = *kind, .u_both = record.u, .u_accel = record.u, .v = record.v, .w = record.w};
  return spu::kOk;
}

Status BMI262::ClientTest(spu::Bytes data) {
  // The data is a list of sensor and interval pairs, 8 bytes each. The condition guarantees that
  // both loads succeed, and a shorter tail is ignored.
  for (; data.size() >= 8; data = data.subspan(8)) {
    const uint32_t sensor = *base::Load<uint32_t>(data);
    const uint32_t interval = *base::Load<uint32_t>(data, 4);
    SPU_INFO("Client test: component=%d interval=%d", static_cast<int>(sensor),
             static_cast<int>(interval));
    // Checked before the cast, since ServiceOf would take any other number for the gyroscope.
    // Pairs ahead of a bad one have already been applied.
    if (sensor > kGyro) return SPU_FAIL(spu::kBadArgument);
    SPU_TRY(SPU_service_set_property(ServiceOf(static_cast<Sensor>(sensor)).descriptor(), 0,
                                     base::BytesOf(interval), this));
  }
  return spu::kOk;
}
