// The base-34 module serial number with its check digit.
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr uint32_t kBase = 34;
constexpr char kUnwritable = '?';

uint32_t BigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

/// `digits` base-34 digits of `value`, most significant first; a leading digit of 34 or more
/// (only the top digit of a 32-bit group can be) is written as '?'.
void WriteDigits(uint32_t value, size_t digits, char* out) {
  uint32_t divisor = 1;
  for (size_t i = 1; i < digits; ++i) divisor *= kBase;
  for (size_t i = 0; i < digits; ++i) {
    const uint32_t digit = value / divisor;
    out[i] = digit < kBase ? kAlphabet[digit] : kUnwritable;
    value %= divisor;
    divisor /= kBase;
  }
}

int SymbolValue(char c) {
  const char* found = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
  return found != nullptr ? static_cast<int>(found - kAlphabet) : -1;
}

}  // namespace

uint32_t getSensorSerialNumStringQM(char* out, size_t size, const uint8_t* raw) {
  if (out == nullptr || raw == nullptr || size < kQMSerialChars + 1) return 1;
  std::memset(out, 0, size);
  WriteDigits(BigEndian(raw, 4), 6, out);
  WriteDigits(BigEndian(raw + 4, 3), 5, out + 6);
  WriteDigits(BigEndian(raw + 7, 4), 6, out + 11);
  out[kQMSerialChars] = '\0';
  uint32_t sum = 0;
  for (int i = 15, weight = 3; i >= 0; --i, weight = 4 - weight) {
    const int value = SymbolValue(out[i]);
    if (value < 0) return 1;
    sum += static_cast<uint32_t>(value * weight);
  }
  const uint32_t r = sum % kBase;
  const char expected = r > 0 ? kAlphabet[kBase - r] : '0';
  return out[16] == expected ? 0 : 1;
}
