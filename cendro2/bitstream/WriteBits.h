// The bit writer under every header that the firmware codes: most significant bit first, into a
// fixed buffer, with emulation-prevention bytes if asked. A byte enters the buffer only when it is
// complete.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

namespace cendro {

enum class HeaderError : uint8_t {
  /// The record asks for syntax that it has no room to describe, or holds a count out of range.
  kUnsupported,
  /// The coded header does not fit the area that is to hold it.
  kTooLong,
};

/// A length, in the unit that the function names.
using HeaderResult = std::expected<uint32_t, HeaderError>;

class WriteBits {
 public:
  static constexpr uint32_t kCapacity = 4096;
  static constexpr uint32_t kStartCodeBits = 32;

  explicit WriteBits(bool emulation_prevention = false) { restWriteBits(emulation_prevention); }

  /// Starts afresh, as after construction.
  void restWriteBits(bool emulation_prevention);

  // Syntax elements. Those that answer a number answer the bits written.

  /// The low `count` bits of `value`; `count` is at most 64.
  uint32_t putbits(uint64_t value, uint32_t count);
  uint32_t write_u(uint64_t value, uint32_t count) { return putbits(value, count); }
  uint32_t write_ue(uint32_t value);
  uint32_t write_se(int32_t value);
  /// Answers the flag, for the syntax that depends on it.
  bool write_flag(bool flag) {
    putbits(flag, 1);
    return flag;
  }

  /// Zero bits up to the next byte.
  uint32_t align();
  bool byte_aligned() const { return bit_pos_ == 0; }

  /// These empty the buffer and begin a NAL unit in it, with its start code.
  void nal_header(uint32_t nal_ref_idc, uint32_t nal_unit_type);
  void hevc_nal_header(uint8_t nal_unit_type, uint8_t nuh_layer_id, uint8_t nuh_temporal_id_plus1);

  /// Ends the NAL unit with a stop bit, then as CopyTo.
  [[nodiscard]] HeaderResult RbspTrailingBits(std::span<uint8_t> out);
  /// Copies the complete bytes and answers their number; `out` is untouched if they do not fit.
  [[nodiscard]] HeaderResult CopyTo(std::span<uint8_t> out) const;

  std::span<const uint8_t> bytes() const { return std::span(buffer_).first(byte_count_); }
  /// Since the last reset; emulation-prevention bytes count, start codes do not.
  uint64_t total_bits() const { return total_bits_; }
  /// The bits of this NAL unit that are not payload: its start code and its escapes.
  uint32_t overhead_bits() const { return kStartCodeBits + ep_bits_; }

 private:
  void BeginNalUnit();
  void CompleteByte();
  void Append(uint8_t byte);

  bool emulation_prevention_;
  bool overflowed_;
  uint8_t bit_pos_;
  /// The byte under construction; its newest bits are the lowest.
  uint8_t cur_byte_;
  uint8_t ep_bits_;
  uint16_t last_two_bytes_;
  uint32_t byte_count_;
  uint64_t total_bits_;
  std::array<uint8_t, kCapacity> buffer_;
};

// For headers that go to the pipe's entropy coder, which reads the least significant bit first.

struct ExpGolombCode {
  uint64_t code;
  uint32_t length;
};

/// ue(v) without writing it.
ExpGolombCode numtoue(uint32_t value);

/// Entry n is n with its eight bits in reverse order: the encoder CPUs take bytes so.
inline constexpr std::array<uint8_t, 256> BitReverseTable256 = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned n = 0; n < table.size(); ++n)
    for (unsigned bit = 0; bit < 8; ++bit)
      table[n] = static_cast<uint8_t>(table[n] | ((n >> bit) & 1) << (7 - bit));
  return table;
}();
static_assert(BitReverseTable256[0x01] == 0x80 && BitReverseTable256[0x0F] == 0xF0);

/// The word with its 32 bits in reverse order, byte by byte: the lowest byte, reversed, becomes
/// the highest.
inline uint32_t bitReverse(uint32_t word) {
  uint32_t reversed = 0;
  for (unsigned byte = 0; byte < 4; ++byte)
    reversed = reversed << 8 | BitReverseTable256[(word >> (8 * byte)) & 0xFF];
  return reversed;
}

/// Puts `count` bits of `source` at bit `position` of `target`, keeping the bits below and
/// spoiling those above, to the end of the word after the last. False, with nothing written, if
/// either span is too short for that.
[[nodiscard]] bool insertBitsLsb(std::span<uint32_t> target, uint32_t position,
                                 std::span<const uint32_t> source, uint32_t count);

}  // namespace cendro
