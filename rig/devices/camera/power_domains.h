// The power-management unit of the ISP's power domains, at the base that the host announces: one
// 32-bit control register a domain, 8 bytes apart. Writing kOnRequest switches the domain on and
// kOffRequest off, at once: its low 8 bits then read 0xFF while on and 0 while off (the firmware
// busy-waits on them without a time-out). Every domain is on at power-on. Each write is recorded
// in order, also one of another value, which switches nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rig/board/board.h"

namespace rig::camera {

class PowerDomainUnit : public Device {
 public:
  static constexpr unsigned kDomains = 12;
  static constexpr uint64_t kStride = 8;
  static constexpr uint64_t kSize = kDomains * kStride;
  static constexpr uint32_t kOnRequest = 0x3FF, kOffRequest = 0x3F0;
  static constexpr uint32_t kStateMask = 0xFF;

  struct Written {
    unsigned domain;
    uint32_t value;
    Time at;
  };

  /// At bus address `base`, for as long as it lives.
  PowerDomainUnit(Board& board, uint64_t base);
  ~PowerDomainUnit() override;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  uint64_t base() const { return base_; }
  bool on(unsigned domain) const { return on_.at(domain); }
  const std::vector<Written>& writes() const { return writes_; }
  /// The writes of one domain's register, in order.
  std::vector<uint32_t> WritesOf(unsigned domain) const;

 private:
  unsigned DomainAt(uint64_t offset, unsigned size) const;

  Board& board_;
  uint64_t base_;
  std::string name_;
  std::array<bool, kDomains> on_;
  std::array<uint32_t, kDomains> last_{};
  std::vector<Written> writes_;
};

}  // namespace rig::camera
