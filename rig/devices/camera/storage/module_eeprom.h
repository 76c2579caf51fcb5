// A camera module's I2C EEPROM at 0x51: a byte store behind a two-byte address, high byte first,
// that advances with each byte read or written and wraps at the capacity. The capacity follows the
// byte at 0x0004 of its image, as the driver reads it: above 0x3F 16 KiB, else 32 KiB.
//
// A transfer is one transaction, from its start to its stop, a write of the address and a repeated
// start to read included. Each is logged; a scenario makes the n-th from now go unacknowledged.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"

namespace rig::camera {

class ModuleEeprom : public I2cSlave {
 public:
  static constexpr uint8_t kAddress = 0x51;
  static constexpr uint32_t kCapacityByte = 0x0004;
  static constexpr uint32_t kSmallCapacity = 16 * 1024, kLargeCapacity = 32 * 1024;

  struct Transfer {
    Time at;
    uint32_t address;  ///< Where it began; for a read without an address, the current one.
    uint32_t written;  ///< Data bytes stored.
    uint32_t read;     ///< Bytes answered.
    bool acknowledged;
  };

  /// `image` fills the store from 0; the rest reads 0xFF.
  ModuleEeprom(const Board& board, std::span<const uint8_t> image);

  uint32_t capacity() const { return static_cast<uint32_t>(bytes_.size()); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  /// The transfer `after` transfers from now (0: the next) finds no device.
  void NackTransfer(unsigned after = 0);
  const std::vector<Transfer>& log() const { return log_; }
  void ClearLog() { log_.clear(); }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;
  void Stop() override;

 private:
  void Advance() { address_ = (address_ + 1) % capacity(); }

  const Board& board_;
  std::vector<uint8_t> bytes_;
  uint32_t address_ = 0;
  unsigned address_bytes_due_ = 0;
  bool in_transfer_ = false;
  /// Counts down to the refused transfer; 0: none.
  unsigned nack_in_ = 0;
  std::vector<Transfer> log_;
};

}  // namespace rig::camera
