#include "rig/devices/camera/calibration/nvm/hamming.h"

#include <bit>

namespace rig::camera::calibration {
namespace {

template <unsigned kParityBits>
unsigned Code(std::span<const uint8_t> data) {
  unsigned syndrome = 0;
  unsigned ones = 0;
  unsigned position = 0;
  for (unsigned bit = 0; bit < data.size() * 8; ++bit) {
    do {
      ++position;
    } while (std::has_single_bit(position));
    if ((data[bit / 8] >> (bit % 8) & 1) == 0) continue;
    syndrome ^= position;
    ++ones;
  }
  const unsigned parity = syndrome & ((1u << kParityBits) - 1);
  const unsigned overall = (ones + static_cast<unsigned>(std::popcount(parity))) & 1;
  return overall << kParityBits | parity;
}

}  // namespace

unsigned HammingPositionOf(unsigned bit) {
  // Walk the positions, skipping the powers of two, until the bit's turn.
  unsigned position = 0;
  for (unsigned data = 0;;) {
    ++position;
    if (std::has_single_bit(position)) continue;
    if (data++ == bit) return position;
  }
}

uint8_t HammingCode8(std::span<const uint8_t> data) { return static_cast<uint8_t>(Code<7>(data)); }
uint16_t HammingCode16(std::span<const uint8_t> data) {
  return static_cast<uint16_t>(Code<15>(data));
}

}  // namespace rig::camera::calibration
