/*
 * Runs a barometer through three targets of one bus device: register access on target 0, result
 * reads fired by the interrupt pin on target 1, and periodic forced-conversion writes on target 2.
 * After probe has checked the IDs, start loads the trims, writes the initial registers and
 * installs the read program. From then on the bus callbacks only signal; the run loop drains the
 * captures, compensates them and emits reports. The timing helpers build their own writes from the
 * same register shadows, so a register change has to update its shadow too.
 */
#include "zizov/SPU/drivers/BMP284.h"

#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/drivers/register_access.h"
#include "zizov/aopfw/services.h"

namespace {

namespace baro = spu::barometer;
namespace reg = baro::reg;
using spu::Status;
using spu::bus::OpType;
using spu::bus::TransferOp;

constexpr const char* kLogName = "BMP284_scm";
constexpr uint32_t kSettle = 0;
constexpr uint32_t kMostCaptures = 8;
/// 24 MHz ticks a µs, for the sample step.
constexpr uint64_t kTicksPerMicro = 24;

constexpr kernel::Patch<uint32_t> kPinVariant{"k2PI"}, kLowPower{"k2LP"}, kFast{"bFST"},
    kOneCapture{"kIOD"};

namespace key {
inline constexpr uint32_t kTimingMode = 87;
}
namespace calibration {
inline constexpr uint32_t kOffset = 8, kOffsetAndDevice = 9, kOffsetAndDeviceToo = 10;
inline constexpr size_t kOffsetAt = 12;
}  // namespace calibration

/// Mode 0: interval µs → 0xF4's upper bits << 8 | 0xF5's bits 5-7. Slowest first.
constexpr SensorTableEntry kNormalRates[] = {
    {4000000, 0x54E0}, {2000000, 0x54C0}, {1000000, 0x54A0}, {500000, 0x5480},
    {200000, 0x5440},  {100000, 0x5420},  {40000, 0x5400},   {8000, 0x2800}};
/// Modes 1 and 3; the last two only on fast boards.
constexpr SensorTableEntry kForcedRates[] = {{4000000, 0}, {2000000, 0}, {1000000, 0},
                                             {500000, 0},  {200000, 0},  {100000, 0},
                                             {40000, 0},   {10000, 0},   {8333, 0}};
constexpr size_t kFastForcedRates = 2;

constexpr uint8_t kDumpList[] = {0x80, 0x81, 0xEF, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
                                 0xF4, 0xF5, 0xFD, 0xFE, 0xA3, 0xA4, 0xA4};

constexpr uint8_t kFormatVariantBits = 0xC0;
constexpr uint8_t kPowerOn = 6;
constexpr uint8_t kInterruptsOneCapture = 0x01, kInterruptsDefault = 0x07;

}  // namespace

// targets_ is declared before device_ and is therefore already constructed when device_ receives
// it; keep that order. The three targets share one chip address and differ in channel, and only
// target 1 is given the interrupt pin.
BMP284::BMP284(TimingMode timing)
    : Pressure(kSettle),
      device_(*AOP_get_target().scmController(baro::kScm), targets_, spu::bus::SMBConfiguration{}),
      timing_(timing) {
  device_.initTarget(0, baro::kAddress, baro::kDirectChannel);
  device_.initTarget(1, baro::kAddress, baro::kReadChannel, 0,
                     &SPU_gpio_controller(baro::kInterruptPin),
                     spu::PinNumber(baro::kInterruptPin));
  device_.initTarget(2, baro::kAddress, baro::kTriggerChannel);
  results_.init<&BMP284::DrainResults>(this);
  triggers_.init<&BMP284::DrainTriggers>(this);
}

// Registers.

Status BMP284::Write(uint8_t reg, uint8_t value) {
  return spu::drivers::WriteRegister8(device_, kLogName, reg, value);
}

Status BMP284::Read(uint8_t reg, uint8_t& value) {
  return spu::drivers::ReadRegister8(device_, kLogName, reg, value);
}

Status BMP284::readRegisters(uint16_t reg, spu::MutableBytes buffer) {
  return spu::drivers::Logged(device_.readRegister(reg, buffer), kLogName);
}

Status BMP284::writeRegisters(uint16_t reg, Bytes data) {
  return spu::drivers::Logged(device_.writeRegister(reg, data), kLogName);
}

std::span<const uint8_t> BMP284::registerDumpList() { return kDumpList; }

// Probe and start.

Status BMP284::probe(RunLoop&, uint16_t& score) {
  device_.configureTarget(0);
  flags_.pin_variant = kPinVariant.Read();
  flags_.low_power = kLowPower.Read();
  uint8_t format = 0;
  if (Read(reg::kChipId, chip_id_) != spu::kOk || Read(reg::kRevision, revision_) != spu::kOk ||
      Read(reg::kFormat, format) != spu::kOk) {
    SPU_INFO("%s device %sfound", name_, "NOT ");
    return spu::kNoDevice;
  }
  format_register_ = format & kFormatVariantBits;
  name_ = variant_ ? "Bosch-J5" : "BMP284";
  // A board that sets k2PI needs at least one of bits 6-7 of the format register; with both clear
  // the chip is turned down although its reads succeeded.
  if (variant_ && flags_.pin_variant != 0 && format_register_ == 0) {
    SPU_INFO("%s device %sfound", name_, "NOT ");
    return spu::kNoDevice;
  }
  if (variant_) score = flags_.low_power == 0 ? score + 10 : score - 10;
  if (chip_id_ != baro::kChipId || revision_ != baro::kRevision) {
    SPU_INFO("%s::probe -- Unknown device ID 0x%x", name_,
             static_cast<unsigned>(chip_id_ << 8 | revision_));
    return spu::kNoDevice;
  }
  SPU_INFO("%s device %sfound", name_, "");
  return spu::kOk;
}

Status BMP284::start(RunLoop& loop) {
  device_.configureTarget(0);
  SPU_TRY(ConfigureChip());
  device_.configureTarget(1);
  device_.armTrigger(1);
  device_.configureTarget(2);
  loop.addEventSource(results_);
  loop.addEventSource(triggers_);
  sequencer_.attach(loop);
  forced_.attach(loop);
  // Comes last: it takes its capture count from the interrupt shadow that ConfigureChip sets, and
  // its first signal needs results_ attached to the loop.
  InstallReadProgram();
  return spu::kOk;
}

Status BMP284::ConfigureChip() {
  flags_.fast = kFast.Read();
  flags_.one_capture = kOneCapture.Read();
  if (check_format_) SPU_TRY(ReadTrims());
  SPU_TRY(WriteInitialRegisters());
  InstallRates();
  setIdentity(revision_, "Bosch", name_, "0");
  RegisterCounters();
  return spu::kOk;
}

/// Which format the chip has, and its trims.
Status BMP284::ReadTrims() {
  uint8_t selector = 0, selector_b = 0;
  SPU_TRY(Read(reg::kFormat, selector));
  SPU_TRY(Read(reg::kFormatB, selector_b));
  selector &= baro::kFormatBits;
  selector_b &= baro::kFormatBits;
  // Cleared first, because a trim block may fill only the front of the 28 bytes and the rest must
  // not keep old content.
  device_trims_ = {};
  // Format A needs selector_b 0 and selector 3. A 1 in either one means format B, so selector 3
  // with selector_b 1 is B, while 2 with 0 matches neither and start fails.
  if (selector_b == 0 && selector == 3) {
    format_b_ = false;
    SPU_TRY(readRegisters(reg::kTrimsA, std::span(device_trims_).first(sizeof(baro::TrimsA))));
  } else if (selector_b == 1 || selector == 1) {
    format_b_ = true;
    SPU_TRY(readRegisters(reg::kTrimsB, std::span(device_trims_).first(sizeof(baro::TrimsB))));
  } else {
    return SPU_FAIL(spu::kUnsupported);
  }
  // Copied before the rebuild, which reads stored_trims_ in every output mode but kDeviceTrims.
  stored_trims_ = device_trims_;
  RebuildFloatCalibration();
  return spu::kOk;
}

Status BMP284::WriteInitialRegisters() {
  shadows_.config = 0x00;
  SPU_TRY(Write(reg::kConfig, shadows_.config));
  if (timing_ == kNormal) {
    shadows_.measure = 0x54;
  } else {
    // Only the mode bits of the old shadow survive; the rest becomes 0x24 or 0x4C. The
    // forced-conversion commands of modes 1 and 3 later take these upper bits from the shadow.
    shadows_.measure = static_cast<uint8_t>((shadows_.measure & baro::measure::kModeMask) |
                                            (flags_.fast != 0 ? 0x24 : 0x4C));
  }
  SPU_TRY(Write(reg::kMeasure, shadows_.measure));
  shadows_.samples = 1;
  SPU_TRY(Write(reg::kSamplesPerInterrupt, shadows_.samples));
  shadows_.filter = 0x01;
  SPU_TRY(Write(reg::kFilter, shadows_.filter));
  shadows_.power = 0x00;
  SPU_TRY(Write(reg::kPowerControl, shadows_.power));
  const bool one_capture = variant_ && flags_.one_capture != 0;
  shadows_.interrupts = one_capture ? kInterruptsOneCapture : kInterruptsDefault;
  return Write(reg::kInterruptControl, shadows_.interrupts);
}

void BMP284::InstallRates() {
  if (timing_ == kNormal) {
    // The tables run from slow to fast, so cutting entries off the end removes the shortest
    // intervals. Without the fast flag, the 8 normal entries and the 9 forced ones both become 7
    // and end at 40000 µs.
    const bool fastest = fast_rate_ && flags_.fast != 0;
    setRateTable(std::span(kNormalRates).first(std::size(kNormalRates) - (fastest ? 0 : 1)));
  } else {
    setRateTable(std::span(kForcedRates)
                     .first(std::size(kForcedRates) - (flags_.fast != 0 ? 0 : kFastForcedRates)));
  }
}

// The counter callback reads spurious_ through the pointer passed here, so this object must live
// as long as the channel. The result is ignored: start goes on even if the counter could not be
// added.
void BMP284::RegisterCounters() {
  (void)MRL_ioreport_add_simple_channel(
      {.id = reinterpret_cast<uintptr_t>(this),
       .group = "Bosch_BMP284",
       .subgroup = "Spurious_ints"},
      [](void* counter) { return *static_cast<uint64_t*>(counter); }, &spurious_);
}

/// Program A: on each interrupt, the six result bytes.
void BMP284::InstallReadProgram() {
  read_program_ = {TransferOp::Inline(OpType::kWriteAddress, reg::kResult),
                   TransferOp::Inline(OpType::kRead, 0, sizeof(baro::Result))};
  // An interrupt setting of 0x07 asks for 1 capture, the other setting, 0x01, for kMostCaptures.
  const bool single = shadows_.interrupts == kInterruptsDefault;
  device_.stop(1);
  device_.startTriggered(1, mrl_callback<>::To<&BMP284::OnReadDone>(this), read_program_,
                         single ? 1 : kMostCaptures);
}

// Power and rate.

Status BMP284::setPower(bool on) {
  switch (timing_) {
    case kNormal:
      if (on) return spu::kOk;
      shadows_.power = 0;
      SPU_TRY(Write(reg::kPowerControl, 0));
      sequencer_.Stop();
      return spu::kOk;
    case kForcedByDriver:
      // The power register is left alone here, because a forced conversion may still be
      // outstanding; ForcedTrigger::Completed clears it once the last result is in.
      if (!on) forced_.SetInterval(0);
      return spu::kOk;
    case kForcedByModule:
      if (on) {
        shadows_.power = kPowerOn;
        return Write(reg::kPowerControl, kPowerOn);
      }
      device_.stop(2);
      return spu::kOk;
  }
  return spu::kOk;
}

Status BMP284::setSampleInterval(uint32_t interval, uint32_t) {
  const uint32_t chosen = closestInterval(interval);
  if (chosen == 0) return spu::kUnsupported;
  SetStep(chosen);
  switch (timing_) {
    case kNormal: {
      const SensorTableEntry* entry = nullptr;
      (void)SPU_table_at_most(kNormalRates, static_cast<int32_t>(chosen), entry);
      // The code carries two registers: for 1000000 µs it is 0x54A0, from which RunStart puts 0xA0
      // into config and 0x54 into measure. Nothing is written now; the sequencer does that from
      // its timer.
      sequencer_.Configure(static_cast<uint16_t>(entry->value));
      break;
    }
    case kForcedByDriver:
      forced_.SetInterval(chosen);
      break;
    case kForcedByModule:
      StartTriggerProgram(chosen);
      break;
  }
  setCurrentInterval(chosen);
  setBatchInterval(shadows_.samples * chosen);
  return spu::kOk;
}

/// Program B: the forced-conversion command, written by the module every `interval`.
void BMP284::StartTriggerProgram(uint32_t interval) {
  // The program holds a pointer to trigger_command_, not its value, so the byte has to be a member
  // that outlives this call while the module keeps sending it.
  trigger_command_ =
      static_cast<uint8_t>((shadows_.measure & ~baro::measure::kModeMask) | baro::measure::kForced);
  trigger_program_ = {TransferOp::Inline(OpType::kWriteAddress, reg::kMeasure),
                      TransferOp::Pointer(OpType::kWrite, &trigger_command_, 1)};
  device_.stop(2);
  device_.startPeriodic(2, mrl_callback<>::To<&BMP284::OnTriggerDone>(this), trigger_program_, 1,
                        base::Micros(interval));
}

void BMP284::SetStep(uint32_t interval) {
  // Both divisions drop the remainder. For 40000 µs the rate is 25, and 1000000 / 25 * 24 gives a
  // step of 960000 ticks; for 8333 µs the rate is 120 and the step 199992.
  const uint64_t rate = base::DivideOrZero(uint64_t{1'000'000}, uint64_t{interval});
  step_ticks_ = base::DivideOrZero(uint64_t{clock_u_} * clock_w_, rate) * kTicksPerMicro;
}

Status BMP284::currentInterval(uint32_t& interval) {
  uint8_t config = 0;
  SPU_TRY(Read(reg::kConfig, config));
  interval = 0;
  if ((config & baro::kStandbyMask) == 0) return spu::kOk;
  if (timing_ != kNormal) return spu::kNotFound;
  uint8_t measure = 0;
  SPU_TRY(Read(reg::kMeasure, measure));
  // Rebuilds a table code from the two registers: measure bits 0x54 and standby bits 0xA0 make
  // 0x54A0, which is 1000000 µs. A code that is not in the table leaves the interval 0 and still
  // returns kOk.
  const int32_t code = (measure & ~baro::measure::kModeMask) << 8 | (config & baro::kStandbyMask);
  const SensorTableEntry* entry = SPU_table_with_value(kNormalRates, code);
  if (entry != nullptr) interval = static_cast<uint32_t>(entry->key);
  return spu::kOk;
}

// Properties.

Status BMP284::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key == key::kTimingMode && !locked()) return reply.Set(uint32_t{timing_});
  return Pressure::getProperty(key, reply, context);
}

Status BMP284::setCalibration(Bytes record) {
  const std::optional<uint32_t> kind = base::Load<uint32_t>(record);
  if (!kind) return SPU_FAIL(spu::kBadArgument);
  if (*kind == calibration::kOffset || *kind == calibration::kOffsetAndDevice ||
      *kind == calibration::kOffsetAndDeviceToo) {
    const std::optional<int32_t> offset = base::Load<int32_t>(record, calibration::kOffsetAt);
    if (!offset) return SPU_FAIL(spu::kBadArgument);
    // The record counts in 1/256 Pa: a stored 512 becomes 2.0 Pa, which HandleResult subtracts.
    pressure_offset_ = std::ldexp(static_cast<float>(*offset), -8);
    if (*kind == calibration::kOffset) return spu::kOk;
  }
  // Reached by every kind except 8. The flag makes Compensate take the device trims for format A
  // in any output mode, and nothing in the driver clears it again.
  use_device_calibration_ = true;
  return spu::kUnsupported;
}

// Format B's trims are converted ahead of time, so a new output mode has to convert them again.
// Format A picks its trims on each sample.
void BMP284::outputModeChanged() { RebuildFloatCalibration(); }

void BMP284::RebuildFloatCalibration() {
  if (!format_b_) return;
  const auto& block = outputMode() == kDeviceTrims ? device_trims_ : stored_trims_;
  float_calibration_.emplace(*base::Load<baro::TrimsB>(block));
}

// Samples.

/// In interrupt context.
void BMP284::OnReadDone() { results_.signal(); }
void BMP284::OnTriggerDone() { triggers_.signal(); }

void BMP284::DrainTriggers() {
  // The trigger program only writes, so its captures carry no bytes and an empty span is enough.
  // They are still fetched until none is left.
  std::byte none[1];
  while (device_.fetchCapture(2, trigger_program_, std::span(none).first(0))) {
  }
  device_.acknowledgeCapture(2);
}

void BMP284::DrainResults() {
  baro::Result result{};
  base::Ticks ticks{};
  const uint32_t samples = std::max<uint32_t>(1, shadows_.samples);
  while (device_.fetchCapture(1, read_program_, base::WritableBytesOf(result), &ticks)) {
    for (uint32_t k = 1; k <= samples; ++k) {
      // The capture time belongs to the last sample, and earlier ones are counted back from it.
      // With 2 samples and a step of 960000 ticks, k = 1 lies 960000 ticks before the capture and
      // k = 2 on it; with 1 sample the two terms cancel.
      const base::Ticks at =
          ticks - base::Ticks(step_ticks_ * samples) + base::Ticks(step_ticks_ * k);
      HandleResult(result, SPU_ticks_to_us(at));
    }
  }
  device_.acknowledgeCapture(1);
}

void BMP284::HandleResult(const baro::Result& result, base::Micros time) {
  const auto read = format_b_ ? baro::Raw24 : baro::Raw20;
  const uint32_t raw_pressure = read(result.pressure);
  const uint32_t raw_temperature = read(result.temperature);
  if (raw_pressure == 0 && raw_temperature == 0) {
    ++spurious_;
    return;
  }
  switch (outputMode()) {
    case kChipValues:
      last_pressure_ = static_cast<int32_t>(raw_pressure);
      last_temperature_ = static_cast<int32_t>(raw_temperature);
      break;
    case kDeviceTrims:
    case kStoredTrims: {
      const std::optional<baro::Reading> reading = Compensate(raw_pressure, raw_temperature);
      // Without a calibration there is no new reading, and the previous values are offered again.
      if (!reading) break;
      // 16.16 fixed point, cut toward zero: 25.5 °C becomes 1671168.
      last_temperature_ = base::SaturateCast<int32_t>(std::trunc(reading->celsius * 65536.0));
      const int64_t pascal =
          base::SaturateCast<int64_t>(std::trunc(reading->pascal - double{pressure_offset_}));
      // Kilopascals in 16.16 fixed point: 101325 Pa gives 101325 * 65536 / 1000 = 6640435. The
      // product exceeds 32 bits, hence the int64_t, and multiplying first keeps the fraction of a
      // kilopascal.
      last_pressure_ = base::SaturateCast<int32_t>(pascal * 65536 / 1000);
      break;
    }
    default:
      break;  // The last values again.
  }
  if (acceptSample(time)) emitSample(time, last_pressure_, last_temperature_);
  // Outside the acceptSample test, because the trigger counts finished conversions whether or not
  // they are reported.
  if (timing_ == kForcedByDriver) forced_.Completed(time);
}

std::optional<baro::Reading> BMP284::Compensate(uint32_t raw_pressure, uint32_t raw_temperature) {
  if (format_b_) {
    if (!float_calibration_) return std::nullopt;
    return float_calibration_->Compensate(raw_pressure, raw_temperature);
  }
  const bool device = use_device_calibration_ || outputMode() == kDeviceTrims;
  baro::FormatA format(*base::Load<baro::TrimsA>(device ? device_trims_ : stored_trims_));
  const baro::Reading reading = format.Compensate(raw_pressure, raw_temperature);
  last_fine_ = format.fine();
  return reading;
}
