// Checks and text conversions.
#include "vrn/core/utilities.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"

namespace {

constexpr auto kCrcTable = [] {
  constexpr uint32_t kPolynomial = 0x04C11DB7;
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < table.size(); ++byte) {
    uint32_t crc = byte << 24;
    for (int bit = 0; bit < CHAR_BIT; ++bit)
      crc = (crc << 1) ^ ((crc >> 31) != 0 ? kPolynomial : 0);
    table[byte] = crc;
  }
  return table;
}();

template <typename Code>
constexpr unsigned kOverallParity = 1u << (std::numeric_limits<Code>::digits - 1);

/// The number of the data bit at a position that is no power of two.
size_t DataBitAt(unsigned position) { return position - std::bit_width(position) - 1; }

/// Whether a data bit lies at or behind `position`.
bool IsInside(unsigned position, size_t data_bytes) {
  const size_t data_bits_before = (position - 1) - std::bit_width(position - 1);
  return data_bits_before < data_bytes * CHAR_BIT;
}

std::byte MaskOf(size_t bit) { return std::byte{1} << (bit % CHAR_BIT); }

template <typename Code>
int EccCheck(std::span<const std::byte> data, Code code) {
  unsigned syndrome = code & ~kOverallParity<Code>;
  bool odd = (code & kOverallParity<Code>) != 0;
  for (unsigned position = 1; IsInside(position, data.size()); ++position) {
    if (std::has_single_bit(position)) {
      odd ^=
          (syndrome & position) != 0;  // Still the stored bit: all earlier positions are smaller.
    } else if (const size_t bit = DataBitAt(position);
               (data[bit / CHAR_BIT] & MaskOf(bit)) != std::byte{0}) {
      syndrome ^= position;
      odd = !odd;
    }
  }
  if (syndrome == 0) return 0;
  return odd ? static_cast<int>(syndrome) : -1;
}

template <typename Code>
bool EccFix(std::span<std::byte> data, Code* code, int signed_position) {
  const auto position = static_cast<unsigned>(signed_position);
  if (signed_position <= 0 || !IsInside(position, data.size())) return false;
  if (std::has_single_bit(position)) {
    if (position >= kOverallParity<Code>) return false;
    *code ^= position;
  } else {
    const size_t bit = DataBitAt(position);
    data[bit / CHAR_BIT] ^= MaskOf(bit);
  }
  return true;
}

/// Writes `value` in `width` digits or more; answers the end.
char* WriteDecimal(char* text, uint64_t value, int width) {
  char* end = text;
  for (; value != 0 || end - text < width; value /= 10)
    *end++ = static_cast<char>('0' + value % 10);
  std::reverse(text, end);
  return end;
}

}  // namespace

uint32_t MGB2(int value) { return value <= 0 ? 2 : std::bit_ceil(static_cast<uint32_t>(value)); }

uint32_t CRC32(std::span<const std::byte> bytes) {
  uint32_t crc = ~0u;
  for (const std::byte byte : bytes)
    crc = (crc << 8) ^ kCrcTable[(crc >> 24) ^ std::to_integer<uint32_t>(byte)];
  return ~crc;
}

int eccCheck8(std::span<const std::byte> data, uint8_t code) { return EccCheck(data, code); }
int eccCheck16(std::span<const std::byte> data, uint16_t code) { return EccCheck(data, code); }
bool eccFix8(std::span<std::byte> data, uint8_t* code, int position) {
  return EccFix(data, code, position);
}
bool eccFix16(std::span<std::byte> data, uint16_t* code, int position) {
  return EccFix(data, code, position);
}

int stringDecodeBase34(std::span<const std::byte> number, std::span<char> text) {
  constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  constexpr unsigned kBase = sizeof(kAlphabet) - 1;
  constexpr int kTooLong = -2;

  __uint128_t value = 0;
  if (number.size() > sizeof(value)) return kTooLong;
  for (size_t index = number.size(); index-- > 0;)
    value = value << CHAR_BIT | std::to_integer<unsigned>(number[index]);

  size_t digits = 0;
  for (; value != 0 && digits < text.size(); value /= kBase)
    text[digits++] = kAlphabet[value % kBase];
  return static_cast<int>(digits);
}

char* ftoa(char* buffer, int precision, float value) {
  constexpr int kDefaultDigits = 6;
  constexpr int kMostDigits = 19;
  const double magnitude = std::fabs(value);
  if (magnitude >= 0x1p64) return std::strcpy(buffer, "!OVERFLOW!");

  const int digits = precision < 0 ? kDefaultDigits : std::min(precision, kMostDigits);
  uint64_t scale = 1;
  for (int digit = 0; digit < digits; ++digit) scale *= 10;

  const auto whole = base::SaturateCast<uint64_t>(magnitude);
  const double scaled = (magnitude - static_cast<double>(whole)) * static_cast<double>(scale);
  auto fraction = base::SaturateCast<uint64_t>(scaled);
  if (scaled - static_cast<double>(fraction) >= 0.5 && fraction < scale - 1) ++fraction;
  if (whole == 0 && fraction == 0) return std::strcpy(buffer, "0");

  char* text = buffer;
  if (value < 0) *text++ = '-';
  text = WriteDecimal(text, whole, 1);
  if (digits > 0) {
    *text++ = '.';
    text = WriteDecimal(text, fraction, digits);
  }
  *text = '\0';
  return buffer;
}
