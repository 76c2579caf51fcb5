#include "zizov/SPU/drivers/HSCDT600A.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/drivers/register_access.h"
#include "zizov/aopfw/services.h"

namespace {

using spu::Status;
using spu::bus::OpType;
using spu::bus::TransferOp;

constexpr const char* kName = "HSCDTD601A";
constexpr uint32_t kScm = 1;
constexpr uint8_t kAddress = 0x0F;
/// Register access on channel 3, which leaves channels 4 and 5 of the module to the proximity
/// sensor and 7 to the pressure sensor's conversion program; the program that the interrupt starts
/// on channel 6.
constexpr uint16_t kDirectChannel = 3, kProgramChannel = 6, kInterruptPin = 31;
constexpr uint32_t kCaptures = 8;

namespace reg {
inline constexpr uint8_t kDeviceId = 0x00, kSample = 0x04, kControl = 0x13, kSetup = 0x14,
                         kTrims = 0x1A;
}
namespace control {
inline constexpr uint8_t kPower = 0x03, kOn = 0x02, kRate = 0x0C, kInitial = 0x28;
}
constexpr uint8_t kDevice = 0x49, kSetupValue = 0x05;
constexpr float kScale = 0.075f;
/// 1/16 °C a count, to 16.16.
constexpr int32_t kTemperatureUnit = 4096;

constexpr SensorTableEntry kRates[] = {{100000, 0x0}, {20000, 0x4}, {10000, 0x8}, {5000, 0xC}};
constexpr uint8_t kDumpList[] = {0x00, 0x01, 0x02, 0x03, 0x13, 0x14, 0x15, 0x16, 0x1A, 0x1B, 0x1C,
                                 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A};
static_assert(std::size(kDumpList) == 22);

namespace key {
inline constexpr uint32_t kCurrent = 213, kCoarseScale = 216;
}

/// Version 1: the charger current thresholds of buckets 0 to 4, and what each subtracts (µT).
constexpr uint32_t kBucketThresholds[] = {0, 300, 520, 750, 1000};
constexpr uint32_t kBucketCeiling = 5000;
constexpr CompassCompensation::Field kBucketOffsets[] = {
    {0, 0, 0}, {0.8f, 0.3f, 1.4f}, {1.3f, 0.4f, 2.1f}, {1.6f, 0.6f, 2.7f}, {1.8f, 0.6f, 3.0f}};

/// One sample.
struct [[gnu::packed]] Sample {
  std::array<base::Le<int16_t>, 3> field;
  base::Le<int16_t> temperature;  ///< 1/16 °C.
};
static_assert(sizeof(Sample) == HSCDT600A::kSampleBytes);

uint8_t BucketOf(uint32_t current) {
  if (current > kBucketCeiling) return 0;
  for (uint8_t bucket = 4; bucket >= 1; --bucket) {
    if (current >= kBucketThresholds[bucket]) return bucket;
  }
  return 0;
}

}  // namespace

HSCDT600A::HSCDT600A()
    : device_(kScm, kAddress << 1, kDirectChannel, kProgramChannel, kInterruptPin) {
  drain_.init<&HSCDT600A::drainCaptures>(this);
  compensation_.set_temperature_terms(false);
}

// Registers.

Status HSCDT600A::writeRegister8(uint8_t reg, uint8_t value) {
  return spu::drivers::WriteRegister8(device_, kName, reg, value);
}

Status HSCDT600A::readRegister8(uint8_t reg, uint8_t& value) {
  return spu::drivers::ReadRegister8(device_, kName, reg, value);
}

Status HSCDT600A::readRegisters(uint16_t reg, spu::MutableBytes buffer) {
  return device_.readRegister(reg, buffer);
}

Status HSCDT600A::writeRegisters(uint16_t reg, Bytes data) {
  return device_.writeRegister(reg, data);
}

std::span<const uint8_t> HSCDT600A::registerDumpList() { return kDumpList; }

// Life cycle.

Status HSCDT600A::probe(RunLoop&, uint16_t&) {
  device_.bindTargets();
  if (readRegister8(reg::kDeviceId, device_id_) != spu::kOk) {
    SPU_INFO("%s device %sfound.", kName, "NOT ");
    return spu::kNoDevice;
  }
  if (device_id_ != kDevice) {
    SPU_INFO("%s::probe -- Unknown device ID 0x%x", kName, device_id_);
    return spu::kNoDevice;
  }
  SPU_INFO("%s device %sfound.", kName, "");
  return spu::kOk;
}

Status HSCDT600A::start(RunLoop& loop) {
  SPU_TRY(ReadTrims());
  control_ = control::kInitial;
  SPU_TRY(writeRegister8(reg::kControl, control_));
  setup_ = kSetupValue;
  SPU_TRY(writeRegister8(reg::kSetup, setup_));
  compensation_.SetScale(kScale);
  setRateTable(kRates);
  axisMatrix() = AxisMatrix::Diagonal(1);
  setIdentity(device_id_, "ALPS", kName, "0");
  loop.addEventSource(drain_);
  InstallProgram();
  return spu::kOk;
}

Status HSCDT600A::ReadTrims() {
  std::array<int8_t, 6> trims{};
  SPU_CHECK(device_.readRegister(reg::kTrims, std::as_writable_bytes(std::span(trims))));
  compensation_.SetTrims(trims);
  return spu::kOk;
}

// The device operations.

int32_t HSCDT600A::rawToUnits(int32_t raw) {
  return base::SaturateCast<int32_t>(std::trunc(static_cast<float>(raw) * kScale));
}

Status HSCDT600A::setPower(bool on) {
  if (!on) {
    control_ &= static_cast<uint8_t>(~control::kPower);
    return writeRegister8(reg::kControl, control_);
  }
  control_ = static_cast<uint8_t>((control_ & ~control::kPower) | control::kOn);
  SPU_TRY(writeRegister8(reg::kControl, control_));
  std::array<std::byte, 6> discarded{};
  return device_.readRegister(reg::kSample, discarded);
}

Status HSCDT600A::setSampleInterval(uint32_t interval, uint32_t) {
  const SensorTableEntry* rate = nullptr;
  (void)SPU_table_at_most(kRates, static_cast<int32_t>(interval), rate);
  const uint32_t chosen = static_cast<uint32_t>(rate->key);
  if (chosen != currentInterval()) {
    setCurrentInterval(chosen);
    control_ = static_cast<uint8_t>(rate->value | (control_ & ~control::kRate));
    SPU_TRY(writeRegister8(reg::kControl, control_));
  }
  setBatchInterval(2 * currentInterval());
  return spu::kOk;
}

Status HSCDT600A::currentInterval(uint32_t& interval) {
  const uint8_t code = control_ & control::kRate;
  interval = 0;
  if (code == 0) return spu::kOk;
  if (const SensorTableEntry* entry = SPU_table_with_value(kRates, code))
    interval = static_cast<uint32_t>(entry->key);
  return spu::kOk;
}

// Properties.

Status HSCDT600A::getProperty(uint32_t key, Reply& reply, Context context) {
  if (!locked()) {
    if (key == key::kCoarseScale) return reply.Set(uint8_t{0});
    if (key == key::kCurrent && compensation_.version() == 1)
      return reply.Set(uint64_t{bucket_current_});
    const Status status = compensation_.Get(key, reply);
    if (status != spu::kUnsupported) return status;
  }
  return Compass::getProperty(key, reply, context);
}

Status HSCDT600A::setProperty(uint32_t key, Bytes data, Context context) {
  if (!locked() && key == key::kCurrent && compensation_.version() == 1)
    return SetBucketCurrent(data);
  if (!locked() && compensation_.Handles(key)) return compensation_.Set(key, data);
  return Compass::setProperty(key, data, context);
}

Status HSCDT600A::SetBucketCurrent(Bytes data) {
  const std::optional<uint32_t> current = base::Load<uint32_t>(data);
  if (!current) return SPU_FAIL(spu::kBadArgument);
  bucket_current_ = *current;
  bucket_ = BucketOf(*current);
  compensation_.SetBucketOffset(kBucketOffsets[bucket_]);
  return spu::kOk;
}

// Captures.

void HSCDT600A::InstallProgram() {
  program_ = {TransferOp::Inline(OpType::kWriteAddress, reg::kSample),
              TransferOp::Inline(OpType::kRead, 0, kSampleBytes)};
  device_.stop(1);
  device_.startTriggered(1, mrl_callback<>::To<&HSCDT600A::OnCapture>(this), program_, kCaptures);
}

void HSCDT600A::restartCapture() {
  device_.enableTrigger(1, false);
  device_.bindTargets();
  InstallProgram();
}

/// In interrupt context.
void HSCDT600A::OnCapture() { drain_.signal(); }

void HSCDT600A::drainCaptures() {
  std::array<std::byte, kSampleBytes> sample;
  base::Ticks ticks{};
  while (device_.fetchCapture(1, program_, sample, &ticks))
    HandleSample(sample, SPU_ticks_to_us(ticks));
  device_.acknowledgeCapture(1);
}

void HSCDT600A::HandleSample(std::span<const std::byte> bytes, base::Micros time) {
  const Sample reading = *base::Load<Sample>(bytes);
  const int32_t temperature = int32_t{reading.temperature} * kTemperatureUnit;
  CompassCompensation::Field v;
  for (size_t i = 0; i < 3; ++i) v[i] = static_cast<float>(reading.field[i]) * kScale;
  Vector out;
  if (outputMode() == kRaw) {
    for (size_t i = 0; i < 3; ++i) out[i] = int32_t{reading.field[i]} * 65536;
  } else {
    const auto field = compensation_.Compensate(v, hostMatrixInForce(), 0);
    for (size_t i = 0; i < 3; ++i)
      out[i] = base::SaturateCast<int32_t>(std::trunc(field[i] * 65536.0f));
  }
  if (!rawAttachments()) return sample(out, time, temperature);
  const spu::compass::RawRecord record = compensation_.RawRecord(v, *this);
  sample(out, time, temperature, base::BytesOf(record));
}

SPUService* aopfw::CreateHscdt600aService() { return spu::MakeStatic<HSCDT600A>(); }
