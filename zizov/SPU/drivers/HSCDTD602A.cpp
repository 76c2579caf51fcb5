/*
 * Drives a magnetometer whose packets pass through a FIFO. The interrupt-started program copies
 * `watermark_` packets per capture; HandleCapture dates each one, and HandlePacket checks and
 * scales it before Deliver compensates it. The FIFO watermark, the length of the capture program
 * and `watermark_` have to agree, so SetBatchDepth changes them together. `rate_code_` and the
 * previous field let HandlePacket tell packets of another rate and sudden spikes from good
 * readings, and the counters record what it finds.
 */
#include "zizov/SPU/drivers/HSCDTD602A.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/drivers/register_access.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/magnetometer.h"

namespace {

using spu::Status;

constexpr const char* kName = "HSCDTD602A";
// Room in packets, not captures; InstallProgram divides it by the watermark.
constexpr uint32_t kCapturePackets = 8;

namespace chip = spu::magnetometer;
namespace reg = chip::reg;
namespace fifo_control = chip::fifo_control;
namespace control = chip::control;
namespace packet = chip::packet;
using chip::Packet;

/// The FIFO control words that the driver writes besides the watermark: running, and emptied.
constexpr auto kFifoNormal = static_cast<uint8_t>(fifo_control::kEnable.mask());
// The reset word keeps the enable bit set. After a reset the driver writes the normal word again
// to resume.
constexpr auto kFifoReset = static_cast<uint8_t>(kFifoNormal | fifo_control::kReset.mask());
/// The control register's rate and mode bits, and its two modes in place.
constexpr auto kRateBits = static_cast<uint8_t>(control::kRate.mask());
constexpr auto kModeBits = static_cast<uint8_t>(control::kMode.mask());
constexpr auto kModeABits = static_cast<uint8_t>(control::kMode.of(control::kModeA));
constexpr auto kModeBBits = static_cast<uint8_t>(control::kMode.of(control::kModeB));

// Revisions that count in 0.075 µT steps; any other gets the coarse 0.15 µT.
constexpr uint8_t kFineRevisions[] = {0x00, 0x08, 0x12, 0x1A, 0x42, 0x4A};
constexpr float kFineScale = 0.075f, kCoarseScale = 0.15f;
// Both are in µT and are compared with scaled values, so they hold for either scale.
constexpr float kJump = 500.0f, kSpike = 2400.0f;

// Intervals in microseconds, which must stay in descending order: RateFor takes the first entry
// that fits, and falls back on the last as the fastest.
constexpr SensorTableEntry kRates[] = {{100000, 3}, {20000, 2}, {10000, 1}, {5000, 0}};
constexpr uint8_t kDumpList[] = {0x00, 0x01, 0x02, 0x11, 0x14, 0x15, 0x16,
                                 0x17, 0x1D, 0x25, 0x26, 0x28, 0x2C, 0x2D};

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

static_assert(sizeof(Packet) == HSCDTD602A::kPacketBytes);
// HSCDCompass drains into a buffer of fixed size, so raising the watermark needs a larger
// kMostCaptureBytes too.
static_assert(HSCDTD602A::kMostWatermark * HSCDTD602A::kPacketBytes <=
              HSCDCompass::kMostCaptureBytes);

/// The step of the ODR table for `interval`: the slowest rate at least as fast as asked.
const SensorTableEntry& RateFor(uint32_t interval) {
  // 15000 skips 100000 and 20000 and takes 10000. A request below 5000 matches nothing and gets
  // 5000, the fastest there is.
  for (const SensorTableEntry& entry : kRates) {
    if (static_cast<uint32_t>(entry.key) <= interval) return entry;
  }
  return kRates[std::size(kRates) - 1];
}

}  // namespace

HSCDTD602A::HSCDTD602A() : HSCDCompass(kPart) {}

// Life cycle.

Status HSCDTD602A::probe(RunLoop&, uint16_t&) {
  device().bindTargets();
  uint8_t manufacturer = 0;
  Status status = Read(reg::kDeviceId, device_id_);
  // The second read overwrites the first, so its value is the one tested and later reported as the
  // identity. Both must succeed.
  if (status == spu::kOk) status = Read(reg::kDeviceId, device_id_);
  if (status == spu::kOk) status = Read(reg::kManufacturer, manufacturer);
  if (status == spu::kOk) status = Read(reg::kRevision, revision_);
  if (status != spu::kOk) {
    SPU_INFO("%s device %sfound.", kName, "NOT ");
    return spu::kNoDevice;
  }
  // Either code is enough to accept the part; the device is refused only when both differ.
  if (device_id_ == chip::kDeviceCode || manufacturer == chip::kManufacturerCode) {
    SPU_INFO("%s device %sfound.", kName, "");
    return spu::kOk;
  }
  SPU_INFO("%s::probe -- Unknown device ID 0x%x", kName, device_id_);
  return spu::kNoDevice;
}

Status HSCDTD602A::start(RunLoop& loop) {
  SPU_TRY(ReadTrims());
  SPU_TRY(Write(reg::kSetupA, 0x07));
  SPU_TRY(Write(reg::kSetupB, 0x04));
  SPU_TRY(Write(reg::kFifoControl,
                static_cast<uint8_t>(fifo_control::kWatermark.of(watermark_) | kFifoNormal)));
  // If this write fails, the compensation is still left with a scale, the coarse one, before the
  // error is returned.
  if (const Status status = WriteControl(control::kInitial); status != spu::kOk) {
    compensation().SetScale(kCoarseScale);
    return status;
  }
  // Revision 0x08 is in the list and gets 0.075; 0x09 is not and gets 0.15. The same flag is
  // reported under key 216, so it and the scale must be set together.
  const bool coarse = std::ranges::find(kFineRevisions, revision_) == std::end(kFineRevisions);
  set_coarse_scale(coarse);
  compensation().SetScale(coarse ? kCoarseScale : kFineScale);
  SPU_TRY(Write(reg::kFifoControl,
                static_cast<uint8_t>(fifo_control::kWatermark.of(watermark_) | kFifoNormal)));
  setRateTable(kRates);
  axisMatrix() = AxisMatrix::Diagonal(1);
  setIdentity(device_id_, "ALPS", kName, "0");
  RegisterCounters();
  ListenOn(loop);
  InstallProgram();
  return spu::kOk;
}

void HSCDTD602A::RegisterCounters() {
  // The object's address plus the index makes each channel's ID, so reordering the list changes
  // the IDs. The channels keep pointers into `counters_`, so the driver must stay in place once
  // they are registered.
  const uint64_t identity = reinterpret_cast<uintptr_t>(this);
  const auto value = [](void* counter) { return *static_cast<uint64_t*>(counter); };
  const std::pair<const char*, uint64_t*> channels[] = {
      {"Mismatch_ODR_Packet_Count", &counters_.mismatched_rate},
      {"Invalid_Packet_Count", &counters_.invalid},
      {"Sample_Value_Jump", &counters_.jumps},
      {"Jump_Max_AxisVal", &counters_.jump_maximum},
      {"Sample_Spikes", &counters_.spikes},
      {"Rsvd_Bad_Bytes", &counters_.reserved_bad}};
  for (size_t i = 0; i < std::size(channels); ++i) {
    (void)MRL_ioreport_add_simple_channel(
        {.id = identity + i, .group = kName, .subgroup = channels[i].first}, value,
        channels[i].second);
  }
}

// The device operations.

int32_t HSCDTD602A::rawToUnits(int32_t raw) {
  // Uses the scale that start chose from the revision, so the same count gives twice the µT on a
  // coarse part.
  return base::SaturateCast<int32_t>(static_cast<float>(raw) * compensation().scale());
}

Status HSCDTD602A::setPower(bool on) {
  // Power-on writes the FIFO word before the mode, so the FIFO is configured when measuring
  // begins. It selects mode A; setSampleInterval may move to mode B later.
  if (on) {
    SPU_TRY(Write(reg::kFifoControl,
                  static_cast<uint8_t>(fifo_control::kWatermark.of(watermark_) | kFifoNormal)));
    return WriteControl(static_cast<uint8_t>((control() & ~kModeBits) | kModeABits));
  }
  SPU_TRY(WriteControl(static_cast<uint8_t>(control() & ~(kModeBits | kRateBits))));
  SPU_TRY(Write(reg::kFifoControl, kFifoReset | watermark_));
  SPU_TRY(Write(reg::kFifoControl,
                static_cast<uint8_t>(fifo_control::kWatermark.of(watermark_) | kFifoNormal)));
  // The field may have changed while the part was off, so the next packet that reaches CheckJump
  // starts a new history instead of being compared with an old value.
  no_history_ = true;
  return spu::kOk;
}

// Applies the mode first, then the batch depth, then the rate. Mode and rate are separate control
// writes, each built from the shadow that the one before it left.
Status HSCDTD602A::setSampleInterval(uint32_t interval, uint32_t batch) {
  const SensorTableEntry& rate = RateFor(interval);
  const uint32_t chosen = static_cast<uint32_t>(rate.key);
  // Requested modes 0 and 2 select mode A, and any other selects mode B.
  const uint8_t mode =
      requestedPowerMode() != 0 && requestedPowerMode() != 2 ? kModeBBits : kModeABits;
  if ((control() & kModeBits) == kModeABits && mode == kModeBBits) {
    // Going from mode A to mode B allows three and a half sample intervals to settle: 35000 µs at
    // an interval of 10000.
    setReconfigurationDeadline(SPU_get_current_timestamp() + base::Micros{chosen * 7 / 2});
  }
  const auto powered = static_cast<uint8_t>((control() & ~kModeBits) | mode);
  if (powered != control()) SPU_TRY(WriteControl(powered));
  // The same rate can still come with a new batch, so the depth is set before returning.
  if (chosen == currentInterval()) return SetBatchDepth(chosen, batch);
  // Must precede SetBatchDepth, which works out the batch interval from currentInterval().
  setCurrentInterval(chosen);
  SPU_TRY(SetBatchDepth(chosen, batch));
  // HandlePacket compares this code with the one in each packet, so it has to follow the rate
  // written to the chip.
  rate_code_ = static_cast<uint8_t>(rate.value);
  return WriteControl(static_cast<uint8_t>((control() & ~kRateBits) | rate_code_));
}

Status HSCDTD602A::SetBatchDepth(uint32_t interval, uint32_t batch) {
  uint32_t ratio = kMostWatermark;
  // Whole intervals that fit in the batch: 40000 over 10000 is 4, then clamped to kMostWatermark,
  // which is 1. A batch shorter than the interval gives 1, and a zero in either asks for the
  // deepest allowed.
  if (interval != 0 && batch != 0) ratio = interval <= batch ? batch / interval : 1;
  const uint8_t depth = static_cast<uint8_t>(std::clamp<uint32_t>(ratio, 1, kMostWatermark));
  if (depth != watermark_) {
    // The FIFO is emptied and the trigger disabled before `watermark_` changes, because
    // InstallProgram and HandleCapture size their work by it. The FIFO gets its new watermark only
    // once the matching program is installed.
    SPU_TRY(Write(reg::kFifoControl, kFifoReset | watermark_));
    device().enableTrigger(1, false);
    watermark_ = depth;
    InstallProgram();
    SPU_TRY(Write(reg::kFifoControl,
                  static_cast<uint8_t>(fifo_control::kWatermark.of(watermark_) | kFifoNormal)));
  }
  setBatchInterval(watermark_ * batch_multiplier_ * currentInterval());
  return spu::kOk;
}

Status HSCDTD602A::setTestMode(uint32_t old_mode, uint32_t new_mode, Bytes data) {
  // Only a move from mode 1 to 0 ends the self-test. Entering mode 1 needs exactly 73 bytes, of
  // which byte 4 picks the variant; other changes go to the base class.
  if (new_mode == 0 && old_mode == 1) return Write(reg::kSelfTest, chip::self_test::kEnd);
  if (new_mode == 1) {
    SPU_REQUIRE(data.size() == 73, spu::kBadArgument);
    return Write(reg::kSelfTest, std::to_integer<uint8_t>(data[4]) != 0 ? chip::self_test::kStartB
                                                                        : chip::self_test::kStartA);
  }
  return VelmoAxisSensor::setTestMode(old_mode, new_mode, data);
}

Status HSCDTD602A::currentPowerMode(Reply& reply) {
  const uint8_t mode = control() & kModeBits;
  // Answers from the shadow without reading the chip: mode A is 2, mode B is 1, and anything else,
  // such as powered off, is 0.
  return reply.Set(uint32_t{mode == kModeABits ? 2u : mode == kModeBBits ? 1u : 0u});
}

// Captures.

void HSCDTD602A::restartCapture() {
  device().enableTrigger(1, false);
  device().bindTargets();
  InstallProgram();
}

void HSCDTD602A::InstallProgram() {
  // A watermark of 1 gives 16-byte captures with room for 8. The lower bound keeps the count from
  // reaching 0 if the watermark ever exceeds kCapturePackets.
  StartCaptures(reg::kFifoData, static_cast<uint16_t>(watermark_ * kPacketBytes),
                std::max<uint32_t>(1, kCapturePackets / watermark_));
}

/// A capture holds `watermark_` packets, the last of them read at `time`.
void HSCDTD602A::HandleCapture(std::span<const std::byte> bytes, base::Micros time) {
  // Counts back from the last packet. With two packets 10000 µs apart, the first is dated `time` -
  // 10000 and the second `time`; with one, it is `time` itself.
  const base::Micros step{currentInterval()};
  for (uint32_t k = 1; k <= watermark_; ++k) {
    HandlePacket(bytes.subspan((k - 1) * kPacketBytes, kPacketBytes),
                 time - step * watermark_ + step * k);
  }
}

void HSCDTD602A::HandlePacket(std::span<const std::byte> bytes, base::Micros time) {
  // HandleCapture passes slices of exactly kPacketBytes, the size of Packet, so the load needs no
  // check.
  const Packet packet = *base::Load<Packet>(bytes);
  // Tested before any other field is used. The packet is dropped and the jump history stays as it
  // was.
  if (packet.header == packet::kInvalid) {
    ++counters_.invalid;
    SPU_FAIL(spu::kError);
    return;
  }
  const bool field_valid = (packet.flags & packet::kFieldValid) != 0;
  std::array<float, 3> v;
  for (size_t i = 0; i < 3; ++i)
    v[i] = static_cast<float>(packet.field[i]) * compensation().scale();
  const int32_t raw_temperature = packet.temperature;
  // A packet can carry another rate than the one now set, for instance one measured before a
  // change. It is counted but still delivered if its field is valid; it skips the reserved-byte
  // and jump checks and leaves the history alone.
  if (packet::kRate.in(packet.flags) != rate_code_) {
    ++counters_.mismatched_rate;
    if (!field_valid) {
      SPU_ERROR("Compass Data Packet valid but compass field invalid");
      return;
    }
  } else {
    if (packet.reserved_ones != packet::kReservedOnes ||
        packet.reserved_marker != packet::kReservedMarker) {
      ++counters_.reserved_bad;
      SPU_FAIL(spu::kError);
      return;
    }
    if (!field_valid) {
      SPU_FAIL(spu::kError);
      SPU_ERROR("Compass Data Packet valid but compass field invalid");
      return;
    }
    // Runs last, so only packets that passed the other checks become the reference for the next
    // one.
    if (!CheckJump(v, raw_temperature)) return;
  }
  // One count is 1/32 °C: 800 counts give 800 * 2048 = 1638400, which is 25 in 16.16, and 800 *
  // 0.03125 = 25 for the compensation. Without the flag the sample carries 0.
  const int32_t temperature =
      (packet.flags & packet::kTemperatureValid) != 0 ? raw_temperature * 2048 : 0;
  std::array<int32_t, 3> raw;
  for (size_t i = 0; i < 3; ++i) raw[i] = packet.field[i];
  Deliver(raw, v, temperature, static_cast<float>(raw_temperature) * 0.03125f, time);
}

// Compares each axis with the last accepted packet. Going from 40 to 600 µT is a jump of 560: it
// is counted but delivered. Going from 40 to 2500 is also a spike and is dropped. A large field
// reached without a jump, such as 2450 after 2440, passes.
bool HSCDTD602A::CheckJump(const std::array<float, 3>& v, int32_t temperature) {
  if (!no_history_) {
    bool jump = false;
    bool spike = false;
    float largest = 0;
    for (size_t i = 0; i < 3; ++i) {
      jump |= std::fabs(v[i] - previous_[i]) > kJump;
      spike |= std::fabs(v[i]) >= kSpike;
      largest = std::max(largest, std::fabs(v[i]));
    }
    if (jump) {
      ++counters_.jumps;
      // Keeps the largest axis value seen in any jump, not the size of the step: 600 µT is stored
      // as 39321600.
      counters_.jump_maximum = std::max<uint64_t>(counters_.jump_maximum,
                                                  base::SaturateCast<uint32_t>(largest * 65536.0f));
      if (spike) {
        ++counters_.spikes;
        // Dropping the history lets the next packet through without comparison as the new
        // reference, so a field that really stays high costs one packet rather than blocking the
        // stream.
        no_history_ = true;
        SPU_FAIL(spu::kError);
        return false;
      }
    }
  }
  // An accepted jump becomes the reference too, so a lasting step is counted once.
  previous_ = v;
  previous_temperature_ = temperature;
  no_history_ = false;
  return true;
}

SPUService* aopfw::CreateHscdtd602aService() { return spu::MakeStatic<HSCDTD602A>(); }
