// A bounded reader of a most-significant-bit-first stream: entries follow one another across
// byte boundaries, starting at a given bit of a given byte (bit 7 is the byte's first). A read
// that would pass the end of the data reads nothing and fails, so a count taken from the data
// never walks out of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sensor_kit {

class CMsbBitReader {
 public:
  CMsbBitReader(const uint8_t* data, size_t bytes, size_t startByte = 0, unsigned startBit = 7)
      : data_(data), endBit_(bytes * 8), position_(startByte * 8 + (7 - (startBit & 7))) {}

  /// The next `bits` (1 to 32) bits, first bit highest; false and nothing consumed past the end.
  [[nodiscard]] bool Read(unsigned bits, uint32_t* value) {
    if (bits == 0 || bits > 32 || position_ > endBit_ || endBit_ - position_ < bits) return false;
    uint32_t result = 0;
    for (unsigned i = 0; i < bits; ++i, ++position_) {
      const unsigned bit = (data_[position_ / 8] >> (7 - position_ % 8)) & 1U;
      result = result << 1 | bit;
    }
    *value = result;
    return true;
  }
  /// Bits read so far from the start of the data.
  size_t Position() const { return position_; }
  size_t BitsLeft() const { return position_ < endBit_ ? endBit_ - position_ : 0; }

 private:
  const uint8_t* data_;
  size_t endBit_;
  size_t position_;
};

}  // namespace sensor_kit
