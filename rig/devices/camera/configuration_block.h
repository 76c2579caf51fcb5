// The ISP's configuration block, register bank 0: the identification word, the time code, and
// plain storage for the rest of the bank.
#pragma once

#include <cstdint>
#include <span>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/time_code.h"

namespace rig::camera {

class ConfigurationBlock : public Storage {
 public:
  static constexpr uint32_t kIdentification = 0x000A'0000;

  ConfigurationBlock(Board& board, uint64_t size);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  TimeCode& time_code() { return time_code_; }
  /// As after a loss of power: `image` in the bank, the counter stopped at 0.
  void Reset(std::span<const std::byte> image);

 private:
  TimeCode time_code_;
};

}  // namespace rig::camera
