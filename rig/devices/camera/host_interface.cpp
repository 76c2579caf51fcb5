/*
 * Routes 32-bit timer accesses to the timers, turns writes of the set and clear words into line
 * changes or listener calls, and stores the rest.
 */
#include "rig/devices/camera/host_interface.h"

#include "base/bits.h"
#include "vrn/bsp/wire/host_interface.h"

namespace rig::camera {

using namespace bsp::wire::host_interface;

HostInterface::HostInterface(Board& board) : Storage(kSize), timers_(board, *this) {}

void HostInterface::SetInbound(uint32_t rung) {
  Poke32(kInboundSet, rung);
  for (unsigned bit = 0; bit < inbound_.size(); ++bit) inbound_[bit].Set(base::Bit{bit}.in(rung));
}

uint64_t HostInterface::Read(uint64_t offset, unsigned size) {
  if (IspTimers::Holds(offset) && size == sizeof(uint32_t)) return timers_.Read(offset);
  return Peek(offset, size);
}

void HostInterface::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (IspTimers::Holds(offset) && size == sizeof(uint32_t)) return timers_.Write(offset, value);
  switch (offset) {
    case kInboundSet:
      // Both inbound words edit one stored value: 0x5 with 0x2 set becomes 0x7, and clearing 0x4
      // then leaves 0x3.
      return SetInbound(Peek32(kInboundSet) | value);
    case kInboundClear:
      return SetInbound(Peek32(kInboundSet) & ~value);
    case kOutboundSet:
      // Nothing is stored here; without a listener the bits are dropped.
      for (const unsigned bit : base::SetBits(listener_ ? value : 0)) listener_(bit);
      return;
    case kOutboundClear:
      return;
    default:
      Poke(offset, size, value);
      if (const auto found = word_listeners_.find(offset); found != word_listeners_.end()) {
        // Passes the 32-bit word as it stands after the store, even when the write was narrower.
        found->second(Peek32(offset));
      }
  }
}

}  // namespace rig::camera
