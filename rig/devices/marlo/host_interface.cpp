/*
 * Keeps the doorbells pending towards the image in the word at kClearTarget and drives the
 * interrupt line from it: ringing ORs bits in, clearing takes them out. Rings towards the host go
 * straight to the listener and leave nothing to clear.
 */
#include "rig/devices/marlo/host_interface.h"

#include <bit>

#include "vrn/marlo/wire/board_map.h"

namespace rig::marlo {

namespace registers = vrn::wire::host_interface;

HostInterface::HostInterface(Board& board, uint64_t base) : Storage(registers::kSize) {
  board.bus().AddDevice("host interface", base, registers::kSize, *this);
}

void HostInterface::Write(uint64_t offset, unsigned size, uint64_t value) {
  const auto doorbells = static_cast<uint32_t>(value);
  switch (offset) {
    case registers::kRingTarget:
      return SetPending(Peek32(registers::kClearTarget) | doorbells);
    case registers::kClearTarget:
      return SetPending(Peek32(registers::kClearTarget) & ~doorbells);
    case registers::kRingHost:
      // left &= left - 1 drops the lowest set bit, so 0b1010 calls the listener with 1, then 3.
      for (uint32_t left = doorbells; left != 0 && listener_; left &= left - 1)
        listener_(std::countr_zero(left));
      return;
    case registers::kClearHost:
      return;
    default:
      Poke(offset, size, value);
  }
}

void HostInterface::SetPending(uint32_t doorbells) {
  Poke32(registers::kClearTarget, doorbells);
  interrupt_.Set(doorbells != 0);
}

}  // namespace rig::marlo
