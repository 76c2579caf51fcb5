/*
 * Drives a magnetometer that yields one 8-byte sample per interrupt. After probe has matched the
 * device ID, start loads the trims, sets up the registers and arms the capture program; from then
 * on HandleCapture scales each sample and passes it to Deliver in the base class. Power and rate
 * changes edit separate bits of the shared control register through its shadow copy. With
 * compensation version 1, the charging current set through key 213 picks a fixed offset for the
 * compensation to use.
 */
#include "zizov/SPU/drivers/HSCDT600A.h"

#include <cmath>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/magnetometer.h"

namespace {

using spu::Status;

constexpr const char* kName = "HSCDTD601A";
constexpr uint32_t kCaptures = 8;

namespace chip = spu::second_magnetometer;
namespace reg = chip::reg;
namespace control = chip::control;
using chip::Sample;

/// The control register's power and rate bits, and the power state on in place.
constexpr auto kPowerBits = static_cast<uint8_t>(control::kPower.mask());
constexpr auto kRateBits = static_cast<uint8_t>(control::kRate.mask());
constexpr auto kOnBits = static_cast<uint8_t>(control::kPower.of(control::kOn));
constexpr uint8_t kSetupValue = 0x05;
constexpr float kScale = 0.075f;
/// 1/16 °C a count, to 16.16.
constexpr int32_t kTemperatureUnit = 4096;

// Intervals in microseconds against rate codes that already sit in their register position:
// setSampleInterval ORs the value in unshifted, and the base class compares it with the masked
// control byte.
constexpr SensorTableEntry kRates[] = {{100000, 0x0}, {20000, 0x4}, {10000, 0x8}, {5000, 0xC}};
constexpr uint8_t kDumpList[] = {0x00, 0x01, 0x02, 0x03, 0x13, 0x14, 0x15, 0x16, 0x1A, 0x1B, 0x1C,
                                 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A};
static_assert(std::size(kDumpList) == 22);

constexpr HSCDPart kPart{
    .name = kName,
    .scm = chip::kScm,
    .address = chip::kAddress,
    .direct_channel = chip::kDirectChannel,
    .program_channel = chip::kProgramChannel,
    .interrupt_pin = chip::kInterruptPin,
    .control_register = reg::kControl,
    .rate_mask = kRateBits,
    .trims_register = reg::kTrims,
    .rates = kRates,
    .dump_list = kDumpList,
};

namespace key {
inline constexpr uint32_t kCurrent = 213;
}

/// Version 1: the charger current thresholds of buckets 0 to 4, and what each subtracts (µT).
constexpr uint32_t kBucketThresholds[] = {0, 300, 520, 750, 1000};
// A current above this counts as bucket 0, whose offset is zero.
constexpr uint32_t kBucketCeiling = 5000;
constexpr CompassCompensation::Field kBucketOffsets[] = {
    {0, 0, 0}, {0.8f, 0.3f, 1.4f}, {1.3f, 0.4f, 2.1f}, {1.6f, 0.6f, 2.7f}, {1.8f, 0.6f, 3.0f}};

static_assert(sizeof(Sample) == HSCDT600A::kSampleBytes);

// Searches from the highest threshold down, so the first match is the right bucket: 600 fails 1000
// and 750, passes 520 and gives bucket 2. 299 gives 0, 5000 gives 4 and 5001 gives 0. The loop
// ends at 1, so the unsigned counter cannot wrap.
uint8_t BucketOf(uint32_t current) {
  if (current > kBucketCeiling) return 0;
  for (uint8_t bucket = 4; bucket >= 1; --bucket) {
    if (current >= kBucketThresholds[bucket]) return bucket;
  }
  return 0;
}

}  // namespace

// With the temperature terms off, HandleCapture can pass 0 for `celsius`.
HSCDT600A::HSCDT600A() : HSCDCompass(kPart) { compensation().set_temperature_terms(false); }

// Life cycle.

Status HSCDT600A::probe(RunLoop&, uint16_t&) {
  // The targets must be bound before the first register read. A failed read and a wrong ID both
  // end in kNoDevice and differ only in the log.
  device().bindTargets();
  if (Read(reg::kDeviceId, device_id_) != spu::kOk) {
    SPU_INFO("%s device %sfound.", kName, "NOT ");
    return spu::kNoDevice;
  }
  if (device_id_ != chip::kDeviceCode) {
    SPU_INFO("%s::probe -- Unknown device ID 0x%x", kName, device_id_);
    return spu::kNoDevice;
  }
  SPU_INFO("%s device %sfound.", kName, "");
  return spu::kOk;
}

// The first failing step ends the start. The initial control value goes through WriteControl so
// that the shadow is right before setPower and setSampleInterval mask it. The loop listens before
// the program is armed, so the first capture already has a drain.
Status HSCDT600A::start(RunLoop& loop) {
  SPU_TRY(ReadTrims());
  SPU_TRY(WriteControl(control::kInitial));
  SPU_TRY(Write(reg::kSetup, kSetupValue));
  compensation().SetScale(kScale);
  setRateTable(kRates);
  axisMatrix() = AxisMatrix::Diagonal(1);
  setIdentity(device_id_, "ALPS", kName, "0");
  ListenOn(loop);
  InstallProgram();
  return spu::kOk;
}

// The device operations.

int32_t HSCDT600A::rawToUnits(int32_t raw) {
  // Truncates towards zero: 50 counts are 3.75 µT and give 3, and -50 gives -3.
  return base::SaturateCast<int32_t>(std::trunc(static_cast<float>(raw) * kScale));
}

Status HSCDT600A::setPower(bool on) {
  // Only the power bits change, so the rate survives switching off and on.
  const auto off = static_cast<uint8_t>(control() & ~kPowerBits);
  if (!on) return WriteControl(off);
  SPU_TRY(WriteControl(static_cast<uint8_t>(off | kOnBits)));
  // Power-on ends by reading six bytes at the sample register and throwing them away. The status
  // of that read is the result, so a bus failure here fails the power-on.
  std::array<std::byte, 6> discarded{};
  return device().readRegister(reg::kSample, discarded);
}

Status HSCDT600A::setSampleInterval(uint32_t interval, uint32_t) {
  const SensorTableEntry* rate = nullptr;
  (void)SPU_table_at_most(kRates, static_cast<int32_t>(interval), rate);
  const uint32_t chosen = static_cast<uint32_t>(rate->key);
  // An unchanged interval costs no bus write; a new one replaces only the rate bits.
  if (chosen != currentInterval()) {
    setCurrentInterval(chosen);
    SPU_TRY(WriteControl(static_cast<uint8_t>(rate->value | (control() & ~kRateBits))));
  }
  // `batch` is not used, as each capture holds a single sample. The batch interval is always twice
  // the sample interval, for example 20000 for 10000.
  setBatchInterval(2 * currentInterval());
  return spu::kOk;
}

// Properties.

Status HSCDT600A::getProperty(uint32_t key, Reply& reply, Context context) {
  // With another version, or while locked, the key goes on to the base class. The reply is 64 bits
  // wide, although SetBucketCurrent loads 32.
  if (!locked() && key == key::kCurrent && compensation().version() == 1)
    return reply.Set(uint64_t{bucket_current_});
  return HSCDCompass::getProperty(key, reply, context);
}

Status HSCDT600A::setProperty(uint32_t key, Bytes data, Context context) {
  if (!locked() && key == key::kCurrent && compensation().version() == 1)
    return SetBucketCurrent(data);
  return HSCDCompass::setProperty(key, data, context);
}

Status HSCDT600A::SetBucketCurrent(Bytes data) {
  const std::optional<uint32_t> current = base::Load<uint32_t>(data);
  // Refused before anything is stored, so the current, its bucket and the offset stay in step.
  if (!current) return SPU_FAIL(spu::kBadArgument);
  bucket_current_ = *current;
  bucket_ = BucketOf(*current);
  compensation().SetBucketOffset(kBucketOffsets[bucket_]);
  return spu::kOk;
}

// Captures.

void HSCDT600A::restartCapture() {
  // The trigger goes off first so that no interrupt starts the program while its targets are being
  // bound; InstallProgram arms it again.
  device().enableTrigger(1, false);
  device().bindTargets();
  InstallProgram();
}

void HSCDT600A::InstallProgram() { StartCaptures(reg::kSample, kSampleBytes, kCaptures); }

void HSCDT600A::HandleCapture(std::span<const std::byte> bytes, base::Micros time) {
  // The load needs no check: InstallProgram asks for exactly kSampleBytes, which the assertion
  // above ties to the size of Sample.
  const Sample reading = *base::Load<Sample>(bytes);
  // 400 counts are 25 °C: 400 * 4096 = 1638400 = 25 * 65536.
  const int32_t temperature = int32_t{reading.temperature} * kTemperatureUnit;
  std::array<int32_t, 3> raw;
  CompassCompensation::Field v;
  for (size_t i = 0; i < 3; ++i) {
    raw[i] = reading.field[i];
    v[i] = static_cast<float>(raw[i]) * kScale;
  }
  Deliver(raw, v, temperature, 0, time);
}

SPUService* aopfw::CreateHscdt600aService() { return spu::MakeStatic<HSCDT600A>(); }
