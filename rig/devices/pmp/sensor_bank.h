// The on-chip sensor bank: each channel of a bank holds the sensor's latest sample, a signed
// 15-bit value with a valid bit. A scenario sets what a sensor reads; a channel that it has not
// set, or has cleared, holds no valid sample. The registers are read-only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "rig/board/board.h"

namespace rig {

class SensorBank : public Device {
 public:
  SensorBank(Board& board, const std::string& name, uint64_t base);

  /// The channel reads `value` (-16384 to 16383) as a valid sample from now on.
  void Set(uint32_t bank, uint32_t channel, int32_t value);
  /// The channel holds no valid sample from now on.
  void Clear(uint32_t bank, uint32_t channel);

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t, unsigned, uint64_t) override {}

 private:
  static uint64_t OffsetOf(uint32_t bank, uint32_t channel);

  std::map<uint64_t, uint32_t> samples_;
};

}  // namespace rig
