// The doorbell pages through which the host raises lines of the co-processor's wrapper: bit b of
// the word in page p raises line 8 p + b.
#pragma once

#include <cstdint>
#include <string>

#include "rig/board/board.h"
#include "rig/devices/kernel/wrapper.h"

namespace rig {

class DoorbellPages : public Device {
 public:
  static constexpr uint32_t kLines = 128;

  DoorbellPages(Board& board, const std::string& name, uint64_t base, uint64_t stride,
                Wrapper& wrapper);

  /// How often the host has rung the line.
  uint64_t rings(uint32_t line) const { return line < kLines ? rings_[line] : 0; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  const uint64_t stride_;
  Wrapper& wrapper_;
  uint64_t rings_[kLines] = {};
};

}  // namespace rig
