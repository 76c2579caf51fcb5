#include "zizov/ranging/link/ZerithTimesync.h"

#include "hal/cpu.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/ranging/link/ZerithService.h"

namespace zerith {
namespace {

namespace wire = spu::wire::zerith;

/// Offset in the chip packet's payload of the chip's time of the pulse.
constexpr size_t kChipTimeOffset = 8;

}  // namespace

uint64_t SyncPulse::driveLine(bool level) { return ZerithTimesync::drivePulse(level); }

uint64_t ZerithTimesync::drivePulse(bool level) {
  const uint16_t pin = spu::board::zerith::kSyncPin;
  mrl_gpio_controller& gpio = SPU_gpio_controller(pin);
  const kernel::InterruptsMasked masked;
  const uint32_t offset = 4 * spu::PinNumber(pin);
  const hal::Window registers = gpio.registers();
  registers.write32(offset, (registers.read32(offset) & ~1u) | (level ? 1u : 0u));
  hal::MemoryBarrier();
  return MRL_timebase_get_time().count();
}

spu::Status ZerithTimesync::init(RunLoop& loop) {
  // The line idles high; a pulse pulls it low.
  namespace gpio = kernel::gpio_config;
  const uint16_t pin = spu::board::zerith::kSyncPin;
  if (MRL_ST_IS_ERROR(SPU_gpio_controller(pin).Configure(
          spu::PinNumber(pin), gpio::Word(gpio::Type::kOutput, gpio::Pull::kKeep, true))))
    return spu::kNoDevice;
  // The pulse's end needs no action here: the chip's answer completes the pair.
  pulse_.init([](void*) { return false; }, this);
  loop.addEventSource(pulse_);
  return owner_.registerClient(kClientIndex, onReport, this);
}

spu::Status ZerithTimesync::handleCommand(uint32_t opcode, spu::Bytes, spu::Reply&, spu::Context) {
  if (opcode != wire::command::kTimeSync) return spu::kUnsupported;
  return pulse_.start(kPulseLength, /*level=*/false);
}

spu::Status ZerithTimesync::getProperty(uint32_t key, spu::Reply& reply, spu::Context) {
  if (key != wire::property::kTimeSync) return spu::kUnsupported;
  return reply.Set(last_);
}

void ZerithTimesync::onReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report) {
  if (report.header == nullptr) {
    SPU_ERROR("mangled/no header for timesync packet");
    return;
  }
  static_cast<ZerithTimesync*>(refcon)->TakePair(report);
}

void ZerithTimesync::TakePair(const spu::Report& report) {
  if (report.type() != wire::report::kResponse && report.type() != wire::report::kEvent) return;
  if (pulse_.busy()) return;
  // A packet too short to hold the chip's time is dropped.
  const std::optional<base::Le<uint64_t>> chip_time =
      base::Load<base::Le<uint64_t>>(report.payload, kChipTimeOffset);
  if (!chip_time) return;
  last_ = {.hub_time = pulse_.trailingEdge(), .chip_time = *chip_time};
  SPU_service_dispatch_data(owner_.descriptor(), wire::report::kTimeSync, 0,
                            SPU_get_current_timestamp(), base::BytesOf(last_));
}

}  // namespace zerith
