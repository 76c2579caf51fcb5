/*
 * Gives the compass drivers built on it their register access, property handling and capture path,
 * driven by the part table passed to the constructor. The chip's interrupt starts a bus program
 * that captures the bytes. OnCapture only signals `drain_`; DrainCaptures then runs on the loop,
 * fetches what is waiting and gives each capture to the part's HandleCapture, which converts it
 * and calls Deliver. `control_` mirrors the control register, so power and rate steps can change
 * their own bits without reading the chip.
 */
#include "zizov/SPU/drivers/HSCDCompass.h"

#include "base/arithmetic.h"
#include "base/wire.h"
#include "zizov/SPU/drivers/register_access.h"

namespace {

using spu::Status;
using spu::bus::OpType;
using spu::bus::TransferOp;

/// The reply of this key says whether the part counts in the coarse step.
constexpr uint32_t kCoarseScaleKey = 216;

}  // namespace

// Only a reference to `part` is kept, so the table must outlive the driver. The device takes the
// address in its shifted form: a 7-bit 0x10 is passed as 0x20.
HSCDCompass::HSCDCompass(const HSCDPart& part)
    : part_(part),
      device_(part.scm, part.address << 1, part.direct_channel, part.program_channel,
              part.interrupt_pin) {
  drain_.init<&HSCDCompass::DrainCaptures>(this);
}

// Registers.

Status HSCDCompass::Write(uint8_t reg, uint8_t value) {
  return spu::drivers::WriteRegister8(device_, part_.name, reg, value);
}

Status HSCDCompass::Read(uint8_t reg, uint8_t& value) {
  return spu::drivers::ReadRegister8(device_, part_.name, reg, value);
}

// Control register changes have to come through here, because callers build their next value from
// `control_`; a plain Write would leave it stale.
Status HSCDCompass::WriteControl(uint8_t value) {
  control_ = value;
  return Write(part_.control_register, control_);
}

Status HSCDCompass::readRegisters(uint16_t reg, spu::MutableBytes buffer) {
  return device_.readRegister(reg, buffer);
}

Status HSCDCompass::writeRegisters(uint16_t reg, Bytes data) {
  return device_.writeRegister(reg, data);
}

std::span<const uint8_t> HSCDCompass::registerDumpList() { return part_.dump_list; }

Status HSCDCompass::ReadTrims() {
  std::array<int8_t, 6> trims{};
  SPU_CHECK(device_.readRegister(part_.trims_register, std::as_writable_bytes(std::span(trims))));
  compensation_.SetTrims(trims);
  return spu::kOk;
}

// Looks the interval up backwards from the rate bits in `control_`, with no bus access. A code of
// 0, or one that the table lacks, gives interval 0 with kOk.
Status HSCDCompass::currentInterval(uint32_t& interval) {
  const uint8_t code = control_ & part_.rate_mask;
  interval = 0;
  if (code == 0) return spu::kOk;
  if (const SensorTableEntry* entry = SPU_table_with_value(part_.rates, code))
    interval = static_cast<uint32_t>(entry->key);
  return spu::kOk;
}

// Properties.

Status HSCDCompass::getProperty(uint32_t key, Reply& reply, Context context) {
  if (!locked()) {
    if (key == kCoarseScaleKey) return reply.Set(uint8_t{coarse_scale_});
    // Only kUnsupported falls through to the base class; any other status, errors included, is the
    // final answer.
    const Status status = compensation_.Get(key, reply);
    if (status != spu::kUnsupported) return status;
  }
  return Compass::getProperty(key, reply, context);
}

Status HSCDCompass::setProperty(uint32_t key, Bytes data, Context context) {
  if (!locked() && compensation_.Handles(key)) return compensation_.Set(key, data);
  return Compass::setProperty(key, data, context);
}

// Captures.

void HSCDCompass::StartCaptures(uint8_t data_register, uint16_t length, uint32_t captures) {
  // DrainCaptures slices a fixed buffer by this length, so a longer one would overrun it.
  SPU_ASSERT(length <= kMostCaptureBytes);
  capture_bytes_ = length;
  program_ = {TransferOp::Inline(OpType::kWriteAddress, data_register),
              TransferOp::Inline(OpType::kRead, 0, length)};
  // The old program is stopped before the new one is armed. `program_` is a member because
  // DrainCaptures passes the same steps to fetchCapture.
  device_.stop(1);
  device_.startTriggered(1, mrl_callback<>::To<&HSCDCompass::OnCapture>(this), program_, captures);
}

/// In interrupt context.
void HSCDCompass::OnCapture() { drain_.signal(); }

// Loops until nothing is left, so one run can serve several captures, and acknowledges only after
// the last.
void HSCDCompass::DrainCaptures() {
  std::array<std::byte, kMostCaptureBytes> capture;
  const std::span<std::byte> bytes = std::span(capture).first(capture_bytes_);
  base::Ticks ticks{};
  while (device_.fetchCapture(1, program_, bytes, &ticks))
    HandleCapture(bytes, SPU_ticks_to_us(ticks));
  device_.acknowledgeCapture(1);
}

void HSCDCompass::Deliver(const std::array<int32_t, 3>& raw,
                          const CompassCompensation::Field& field, int32_t temperature,
                          float celsius, base::Micros time) {
  Vector out;
  // Both branches produce 16.16 values. In raw mode a count of 3 becomes 196608, and counts must
  // fit in 16 signed bits for the product to fit; otherwise 1.5 µT becomes 98304, saturated if too
  // large.
  if (outputMode() == kRaw) {
    for (size_t i = 0; i < 3; ++i) out[i] = raw[i] * 65536;
  } else {
    const auto compensated = compensation_.Compensate(field, hostMatrixInForce(), celsius);
    for (size_t i = 0; i < 3; ++i) out[i] = base::SaturateCast<int32_t>(compensated[i] * 65536.0f);
  }
  if (!rawAttachments()) return sample(out, time, temperature);
  const spu::compass::RawRecord record = compensation_.RawRecord(field, *this);
  sample(out, time, temperature, base::BytesOf(record));
}
