/*
 * Each domain keeps its last written word and a separate on state, and a read joins the two.
 * Writes go to the log before they take effect, so values that switch nothing still show in it and
 * in later reads.
 */
#include "rig/devices/camera/power_domains.h"

#include "rig/board/failure.h"

namespace rig::camera {

PowerDomainUnit::PowerDomainUnit(Board& board, uint64_t base)
    : board_(board), base_(base), name_("ISP power domains at " + std::to_string(base)) {
  on_.fill(true);
  last_.fill(kOnRequest);
  board_.bus().AddDevice(name_, base_, kSize, *this);
}

PowerDomainUnit::~PowerDomainUnit() { board_.bus().Remove(name_); }

// Offset 16 is domain 2; offset 4 fails, as it lies between two registers.
unsigned PowerDomainUnit::DomainAt(uint64_t offset, unsigned size) const {
  if (size != sizeof(uint32_t) || offset % kStride != 0) {
    Fail("the ISP's power domains have no %u-byte register at +%#lx", size, offset);
  }
  return static_cast<unsigned>(offset / kStride);
}

uint64_t PowerDomainUnit::Read(uint64_t offset, unsigned size) {
  const unsigned domain = DomainAt(offset, size);
  // The low byte comes from the state, the rest from the last word: after 0x3F0 a read gives
  // 0x300, and after 0x3FF it gives 0x3FF.
  return (last_[domain] & ~kStateMask) | (on_[domain] ? kStateMask : 0);
}

void PowerDomainUnit::Write(uint64_t offset, unsigned size, uint64_t value) {
  const unsigned domain = DomainAt(offset, size);
  const auto word = static_cast<uint32_t>(value);
  writes_.push_back({domain, word, board_.now()});
  last_[domain] = word;
  if (word == kOnRequest) on_[domain] = true;
  if (word == kOffRequest) on_[domain] = false;
}

std::vector<uint32_t> PowerDomainUnit::WritesOf(unsigned domain) const {
  std::vector<uint32_t> values;
  for (const Written& written : writes_) {
    if (written.domain == domain) values.push_back(written.value);
  }
  return values;
}

}  // namespace rig::camera
