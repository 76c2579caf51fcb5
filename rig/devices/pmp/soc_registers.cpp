/*
 * Serves sparse 64-bit registers from two maps, one of stored values and one of counters whose
 * value is worked out at each read from the virtual time elapsed. ValueAt looks for a counter
 * first, so a counter hides a value stored at the same offset.
 */
#include "rig/devices/pmp/soc_registers.h"

namespace rig {

SocRegisters::SocRegisters(Board& board, const std::string& name, uint64_t base, uint64_t size)
    : board_(board) {
  board.bus().AddDevice(name, base, size, *this);
}

void SocRegisters::SetCounter(uint64_t offset, uint64_t hertz, uint64_t start) {
  counters_[offset] = {hertz, start, board_.now()};
}

uint64_t SocRegisters::ValueAt(uint64_t offset) {
  if (const auto counter = counters_.find(offset); counter != counters_.end()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(board_.now() - counter->second.since);
    // At 24 MHz, 1500 ns gives 1500 x 24,000,000 / 1,000,000,000 = 36 counts. The product needs
    // 128 bits: at that rate 64 would overflow after about 13 minutes.
    return counter->second.start +
           static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed.count()) *
                                 counter->second.hertz / 1'000'000'000);
  }
  const auto value = values_.find(offset);
  return value != values_.end() ? value->second : 0;
}

// A register is read whole or in its 32-bit halves.
uint64_t SocRegisters::Read(uint64_t offset, unsigned size) {
  const uint64_t word = offset & ~uint64_t{7};
  const uint64_t value = ValueAt(word) >> (8 * (offset - word));
  return size >= 8 ? value : value & ((uint64_t{1} << (8 * size)) - 1);
}

void SocRegisters::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (size >= 8) {
    values_[offset] = value;
  } else {
    values_[offset] = value & ((uint64_t{1} << (8 * size)) - 1);
  }
}

}  // namespace rig
