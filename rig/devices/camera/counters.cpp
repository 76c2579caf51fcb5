/*
 * Brings the cycle counter up to virtual time before each bus access, so that a write to a control
 * word affects only the time after it.
 */
#include "rig/devices/camera/counters.h"

#include <utility>

#include "vrn/bsp/wire/counters.h"

namespace rig::camera {
namespace {

using namespace bsp::wire::counters;

/// A 533 MHz processor, in units of 64 cycles.
constexpr double kCountsPerSecond = 533e6 / 64;

}  // namespace

Counters::Counters(Board& board) : Storage(kSize), board_(board) {}

void Counters::CatchUp() {
  // Truncated from absolute time, so fractions don't add up as drift: 1 ms is 8,328 counts.
  const uint64_t now = InSeconds(board_.now()) * kCountsPerSecond;
  // The mark moves even while counting is off, so disabled time is never added later.
  const uint64_t elapsed = now - std::exchange(counted_until_, now);
  const bool counting =
      kGlobalEnable.in(Peek64(kGlobalControl)) != 0 && Enable(kCycles).in(Peek64(kCounterControl));
  if (counting) Poke32(Value(kCycles), Peek32(Value(kCycles)) + elapsed);
}

uint64_t Counters::Read(uint64_t offset, unsigned size) {
  CatchUp();
  return Peek(offset, size);
}

void Counters::Write(uint64_t offset, unsigned size, uint64_t value) {
  CatchUp();
  Poke(offset, size, value);
}

}  // namespace rig::camera
