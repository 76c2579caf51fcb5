#include "cendro2/bitstream/WriteBits.h"

#include <algorithm>
#include <bit>

#include "base/arithmetic.h"
#include "base/bits.h"

namespace cendro {
namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
/// Goes between two zero bytes and any byte up to itself.
constexpr uint8_t kEscape = 0x03;
constexpr uint32_t kByteBits = 8;
constexpr uint32_t kWordBits = 32;

}  // namespace

void WriteBits::restWriteBits(bool emulation_prevention) {
  emulation_prevention_ = emulation_prevention;
  overflowed_ = false;
  bit_pos_ = cur_byte_ = ep_bits_ = 0;
  last_two_bytes_ = UINT16_MAX;
  byte_count_ = 0;
  total_bits_ = 0;
}

uint32_t WriteBits::putbits(uint64_t value, uint32_t count) {
  total_bits_ += count;
  for (uint32_t remaining = count; remaining > 0;) {
    const uint32_t taken = std::min(kByteBits - bit_pos_, remaining);
    remaining -= taken;
    cur_byte_ = cur_byte_ << taken | (base::ShiftRight(value, remaining) & base::LowBits(taken));
    bit_pos_ += taken;
    if (bit_pos_ == kByteBits) CompleteByte();
  }
  return count;
}

void WriteBits::CompleteByte() {
  if (emulation_prevention_ && last_two_bytes_ == 0 && cur_byte_ <= kEscape) {
    Append(kEscape);
    last_two_bytes_ = kEscape;
    total_bits_ += kByteBits;
    ep_bits_ += kByteBits;
  }
  Append(cur_byte_);
  last_two_bytes_ = last_two_bytes_ << kByteBits | cur_byte_;
  bit_pos_ = 0;
}

void WriteBits::Append(uint8_t byte) {
  if (byte_count_ == kCapacity) {
    overflowed_ = true;
    --byte_count_;
  }
  buffer_[byte_count_++] = byte;
}

uint32_t WriteBits::write_ue(uint32_t value) {
  const auto [code, length] = numtoue(value);
  const uint32_t zeros = length / 2;
  putbits(0, zeros);
  putbits(code, length - zeros);
  return length;
}

uint32_t WriteBits::write_se(int32_t value) {
  const uint32_t doubled = 2 * static_cast<uint32_t>(value);
  return write_ue(value > 0 ? doubled - 1 : -doubled);
}

uint32_t WriteBits::align() { return byte_aligned() ? 0 : putbits(0, kByteBits - bit_pos_); }

void WriteBits::BeginNalUnit() {
  overflowed_ = false;
  bit_pos_ = cur_byte_ = ep_bits_ = 0;
  byte_count_ = 0;
  for (const uint8_t byte : kStartCode) Append(byte);
  write_flag(false);  // forbidden_zero_bit
}

void WriteBits::nal_header(uint32_t nal_ref_idc, uint32_t nal_unit_type) {
  BeginNalUnit();
  write_u(nal_ref_idc, 2);
  write_u(nal_unit_type, 5);
}

void WriteBits::hevc_nal_header(uint8_t nal_unit_type, uint8_t nuh_layer_id,
                                uint8_t nuh_temporal_id_plus1) {
  BeginNalUnit();
  write_u(nal_unit_type, 6);
  write_u(nuh_layer_id, 6);
  write_u(nuh_temporal_id_plus1, 3);
}

HeaderResult WriteBits::RbspTrailingBits(std::span<uint8_t> out) {
  write_flag(true);
  align();
  return CopyTo(out);
}

HeaderResult WriteBits::CopyTo(std::span<uint8_t> out) const {
  if (overflowed_ || byte_count_ > out.size()) return std::unexpected(HeaderError::kTooLong);
  std::ranges::copy(bytes(), out.begin());
  return byte_count_;
}

ExpGolombCode numtoue(uint32_t value) {
  const uint64_t code = uint64_t{value} + 1;
  return {.code = code, .length = 2 * base::FloorLog2(code) + 1};
}

bool insertBitsLsb(std::span<uint32_t> target, uint32_t position, std::span<const uint32_t> source,
                   uint32_t count) {
  const size_t words = std::max(base::DivideRoundingUp(count, kWordBits), 1u);
  const size_t first = position / kWordBits;
  if (words > source.size() || first + words >= target.size()) return false;

  const uint32_t shift = position % kWordBits;
  uint32_t carry = target[first] & base::LowBits(shift);
  for (size_t i = 0; i < words; ++i) {
    target[first + i] = carry | source[i] << shift;
    carry = base::ShiftRight(source[i], kWordBits - shift);
  }
  target[first + words] = shift == 0 ? source[words - 1] : carry;
  return true;
}

}  // namespace cendro
