/*
 * Turns a write to the first word of a page into raised wrapper lines and counts each ring per
 * line; writes elsewhere in a page do nothing, and reads give 0.
 */
#include "rig/devices/pmp/doorbell_pages.h"

#include "base/bits.h"

namespace rig {

DoorbellPages::DoorbellPages(Board& board, const std::string& name, uint64_t base, uint64_t stride,
                             Wrapper& wrapper)
    : stride_(stride), wrapper_(wrapper) {
  board.bus().AddDevice(name, base, stride * (kLines / 8), *this);
}

uint64_t DoorbellPages::Read(uint64_t, unsigned) { return 0; }

void DoorbellPages::Write(uint64_t offset, unsigned, uint64_t value) {
  if (offset % stride_ != 0) return;
  const uint32_t page = static_cast<uint32_t>(offset / stride_);
  for (unsigned bit : base::SetBits(value & 0xFF)) {
    const uint32_t line = page * 8 + bit;
    ++rings_[line];
    wrapper_.Raise(kernel::wire::ExternalInterrupt(line));
  }
}

}  // namespace rig
