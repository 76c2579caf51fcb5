/*
 * Turns register and raw transfers of a device into command words and hands them to its
 * controller. A call on the device takes the device's lock, then goes through the shared bus
 * object, which puts the register address in front of the data, builds the list and executes it;
 * the status comes back the same way and is counted before the lock is released. The bus keeps no
 * state of its own, but resolve must have succeeded on a device given by hardware record before
 * its first transfer.
 */
#include "zizov/SPU/bus/i2c/i2cdevice.h"

#include <array>
#include <cstring>

#include "kernel/abort.h"
#include "kernel/dev/wire/i2c.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace {

namespace command = kernel::wire::i2c::command;
using spu::Status;

class GlobalI2CBus final : public I2CBus {};
constinit GlobalI2CBus bus;

/// The register address as it goes on the bus: one byte, or two in the device's order.
size_t RegisterBytes(uint16_t reg, bool wide, bool little_endian, uint8_t* out) {
  if (!wide) {
    out[0] = static_cast<uint8_t>(reg);
    return 1;
  }
  // For register 0x1234 the wire carries 12 34, or 34 12 when little_endian is set.
  out[little_endian ? 1 : 0] = static_cast<uint8_t>(reg >> 8);
  out[little_endian ? 0 : 1] = static_cast<uint8_t>(reg);
  return 2;
}

}  // namespace

I2CBus& I2C_bus() { return bus; }

i2cdevice::i2cdevice(I2CController* controller, uint32_t slot, uint8_t address7, uint32_t flags)
    : controller_(controller),
      slot_(slot),
      address_(static_cast<uint16_t>(address7 << 1)),
      wide_register_((flags & i2c_device_flags::kWideRegister) != 0),
      little_endian_register_((flags & i2c_device_flags::kLittleEndianRegister) != 0),
      retry_((flags & i2c_device_flags::kRetry) != 0),
      fatal_on_error_((flags & i2c_device_flags::kFatalOnError) != 0),
      hardware_(nullptr) {
  SPU_ASSERT_KERNEL(MRL_lock_init(&lock_));
}

i2cdevice::i2cdevice(const mrl_device* hardware, uint8_t address7, uint32_t flags)
    : i2cdevice(nullptr, I2CController::kAnySlot, address7, flags) {
  // The controller stays null until resolve looks it up from this record.
  hardware_ = hardware;
}

template <typename Call>
Status i2cdevice::WithRetry(Call call) {
  // Held over both attempts, so no other transfer of this device comes between them.
  const kernel::LockGuard guard(lock_);
  Status status = call();
  if (status != spu::kOk && retry_) status = call();
  // Judged on the final status only: a first failure that the retry mends does not abort. Both
  // attempts count as one transfer and at most one error.
  if (status != spu::kOk && fatal_on_error_) MRL_abort("I2C slave error");
  ++statistics_.register_transfers;
  if (status != spu::kOk) ++statistics_.register_errors;
  return status;
}

// Raw transfers get neither the retry nor the abort, whatever the device's flags, and are counted
// apart from register transfers.
template <typename Call>
Status i2cdevice::Once(Call call) {
  const kernel::LockGuard guard(lock_);
  const Status status = call();
  ++statistics_.raw_transfers;
  if (status != spu::kOk) ++statistics_.raw_errors;
  return status;
}

Status i2cdevice::readRegister(uint16_t reg, std::span<uint8_t> buffer) {
  return WithRetry([&] { return I2C_bus().readRegister(*this, reg, buffer); });
}

Status i2cdevice::writeRegister(uint16_t reg, std::span<const uint8_t> data) {
  return WithRetry([&] { return I2C_bus().writeRegister(*this, reg, data); });
}

Status i2cdevice::transfer(std::span<const uint8_t> write, std::span<uint8_t> read) {
  return Once([&] { return I2C_bus().transfer(*this, write, read); });
}

Status i2cdevice::execute(I2CCommandList list, std::span<uint8_t> read) {
  return Once([&] { return I2C_bus().execute(*this, list, read); });
}

void i2cdevice::getStatistics(I2CDeviceStatistics& out) {
  const kernel::LockGuard guard(lock_);
  out = statistics_;
}

void i2cdevice::resetStatistics() {
  const kernel::LockGuard guard(lock_);
  statistics_ = {};
}

Status I2CBus::resolve(i2cdevice& device) {
  if (device.hardware_ != nullptr) {
    // Looked up anew on each call; a record without a registered controller ends in kNoDevice
    // below.
    device.controller_ = I2CController::registeredFor(device.hardware_);
    device.slot_ = I2CController::kAnySlot;
  }
  if (device.controller_ == nullptr) return spu::kNoDevice;
  if (device.slot_ != I2CController::kAnySlot &&
      device.controller_->reserveSlot(device.slot_) != spu::kOk)
    return spu::kNoDevice;
  return spu::kOk;
}

Status I2CBus::readRegister(i2cdevice& device, uint16_t reg, std::span<uint8_t> buffer) {
  if (buffer.size() > kMaxTransfer) return spu::kBadArgument;
  std::array<uint8_t, 2> address{};
  const size_t length =
      RegisterBytes(reg, device.wide_register_, device.little_endian_register_, address.data());
  return transfer(device, std::span(address).first(length), buffer);
}

Status I2CBus::writeRegister(i2cdevice& device, uint16_t reg, std::span<const uint8_t> data) {
  std::array<uint8_t, kMaxTransfer> bytes{};
  const size_t length =
      RegisterBytes(reg, device.wide_register_, device.little_endian_register_, bytes.data());
  // The register address counts towards the 64 bytes, leaving 63 for data after a one-byte address
  // and 62 after a wide one. Checking before the copy keeps it inside the array.
  if (length + data.size() > kMaxTransfer) return spu::kBadArgument;
  std::memcpy(bytes.data() + length, data.data(), data.size());
  return transfer(device, std::span(bytes).first(length + data.size()), {});
}

Status I2CBus::transfer(i2cdevice& device, std::span<const uint8_t> write,
                        std::span<uint8_t> read) {
  if (write.size() > kMaxTransfer) return spu::kBadArgument;
  // At most the address, the written bytes, the address again and the read.
  std::array<uint32_t, kMaxTransfer + 3> words;
  size_t count = 0;
  const uint32_t address = device.address_ & 0xFE;
  if (!write.empty()) {
    words[count++] = address | command::kStart.mask();
    for (size_t i = 0; i < write.size(); ++i) {
      // The stop goes on the last written byte only if no read follows; otherwise the read begins
      // with a repeated start and carries the stop itself. Reading 2 bytes at register 0x10 of
      // chip 0x50 gives start|A0, 10, start|A1, read|stop|2.
      const bool last = i + 1 == write.size() && read.empty();
      words[count++] = write[i] | command::kStop.of(last);
    }
  }
  if (!read.empty()) {
    words[count++] = address | 1 | command::kStart.mask();
    words[count++] =
        static_cast<uint32_t>(read.size()) | command::kRead.mask() | command::kStop.mask();
  }
  if (count == 0) (void)SPU_FAIL(spu::kBadArgument);
  return execute(device, {words.data(), count}, read);
}

Status I2CBus::execute(i2cdevice& device, I2CCommandList list, std::span<uint8_t> read) {
  if (read.size() > I2CController::kMaxRead) return spu::kBadArgument;
  return device.controller_->execute(device.slot_, list, read);
}
