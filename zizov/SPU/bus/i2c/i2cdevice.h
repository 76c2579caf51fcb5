// A device on an I2C master that an I2CController drives, and the bus interface that turns its
// register reads and writes into command lists. Each device's transfers run under its own lock, so
// they do not interleave; devices share the controller through its queue.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/core/lock.h"
#include "zizov/SPU/bus/i2c/I2CController.h"

/// Flags of the constructor and of an I2C service request.
namespace i2c_device_flags {
inline constexpr uint32_t kWideRegister = 1u << 0, kLittleEndianRegister = 1u << 1,
                          kRetry = 1u << 8, kFatalOnError = 1u << 9;
}

struct I2CDeviceStatistics {
  uint32_t register_transfers;
  uint32_t register_errors;
  uint32_t reserved[2];
  uint32_t raw_transfers;
  uint32_t raw_errors;
};
static_assert(sizeof(I2CDeviceStatistics) == 24);

class i2cdevice {
 public:
  /// On `controller`, on a fixed `slot` or I2CController::kAnySlot.
  i2cdevice(I2CController* controller, uint32_t slot, uint8_t address7, uint32_t flags);
  /// On whichever controller drives `hardware`, found by `I2CBus::resolve`.
  i2cdevice(const mrl_device* hardware, uint8_t address7, uint32_t flags);
  virtual ~i2cdevice() = default;

  virtual spu::Status readRegister(uint16_t reg, std::span<uint8_t> buffer);
  virtual spu::Status writeRegister(uint16_t reg, std::span<const uint8_t> data);
  virtual spu::Status transfer(std::span<const uint8_t> write, std::span<uint8_t> read);
  virtual spu::Status execute(I2CCommandList list, std::span<uint8_t> read);
  virtual void idle() {}
  virtual void getStatistics(I2CDeviceStatistics& out);
  virtual void resetStatistics();

 private:
  friend class I2CBus;
  template <typename Call>
  spu::Status WithRetry(Call call);
  template <typename Call>
  spu::Status Once(Call call);

  I2CController* controller_;
  uint32_t slot_;
  uint16_t address_;  ///< Eight bits: the seven-bit address shifted left.
  uint8_t wide_register_;
  uint8_t little_endian_register_;
  uint8_t retry_;
  uint8_t fatal_on_error_;
  mrl_lock lock_{};
  I2CDeviceStatistics statistics_{};
  const mrl_device* hardware_;
};

/// The one bus interface of the hub's I2CController devices.
class I2CBus {
 public:
  static constexpr size_t kMaxTransfer = 64;

  virtual spu::Status resolve(i2cdevice& device);
  virtual spu::Status readRegister(i2cdevice& device, uint16_t reg, std::span<uint8_t> buffer);
  virtual spu::Status writeRegister(i2cdevice& device, uint16_t reg, std::span<const uint8_t> data);
  virtual spu::Status transfer(i2cdevice& device, std::span<const uint8_t> write,
                               std::span<uint8_t> read);
  virtual spu::Status execute(i2cdevice& device, I2CCommandList list, std::span<uint8_t> read);

 protected:
  ~I2CBus() = default;
};

I2CBus& I2C_bus();
