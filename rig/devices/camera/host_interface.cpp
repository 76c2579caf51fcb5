#include "rig/devices/camera/host_interface.h"

#include "base/bits.h"
#include "vrn/bsp/wire/host_interface.h"

namespace rig::camera {

using namespace bsp::wire::host_interface;

HostInterface::HostInterface() : Storage(kSize) {}

void HostInterface::SetInbound(uint32_t rung) {
  Poke32(kInboundSet, rung);
  for (unsigned bit = 0; bit < inbound_.size(); ++bit) inbound_[bit].Set(base::Bit{bit}.in(rung));
}

void HostInterface::Write(uint64_t offset, unsigned size, uint64_t value) {
  switch (offset) {
    case kInboundSet:
      return SetInbound(Peek32(kInboundSet) | value);
    case kInboundClear:
      return SetInbound(Peek32(kInboundSet) & ~value);
    case kOutboundSet:
      for (const unsigned bit : base::SetBits(listener_ ? value : 0)) listener_(bit);
      return;
    case kOutboundClear:
      return;
    default:
      return Poke(offset, size, value);
  }
}

}  // namespace rig::camera
