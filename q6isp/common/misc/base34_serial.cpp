// Module serial texts: 11 calibration bytes as three big-endian numbers (4, 3 and 4 bytes) written
// as 6, 5 and 6 base-34 symbols, the last symbol a check over the 16 before it. The alphabet has
// no I and no O. A leading digit of 34 or more has no symbol and is written "?", which then
// fails the check.
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr uint32_t kRadix = 34;
/// 17 symbols and the terminating zero.
constexpr int32_t kTextBytes = 18;

uint32_t BigEndian(const uint8_t* bytes, unsigned count) {
  uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

/// `digits` symbols of `value`, most significant first.
void WriteDigits(uint32_t value, unsigned digits, char* out) {
  for (unsigned i = digits; i > 1; --i) {
    out[i - 1] = kAlphabet[value % kRadix];
    value /= kRadix;
  }
  out[0] = value < kRadix ? kAlphabet[value] : '?';
}

/// The symbol's alphabet index, or -1 for a character outside it.
int IndexOf(char symbol) {
  for (uint32_t i = 0; i < kRadix; ++i) {
    if (kAlphabet[i] == symbol) return static_cast<int>(i);
  }
  return -1;
}

/// Whether the last symbol of `text` is the check of the others: their indices weighted 3, 1,
/// 3, ... from the one before it back to the first, r = the sum mod 34, and the check is "0"
/// for r = 0, else the symbol 34 - r.
bool CheckHolds(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0) return false;
  if (length == 1) return text[0] == '0';
  uint32_t sum = 0;
  for (size_t k = 1; k < length; ++k) {
    const int index = IndexOf(text[length - 1 - k]);
    if (index < 0) return false;
    sum += (k % 2 == 1 ? 3U : 1U) * static_cast<uint32_t>(index);
  }
  const uint32_t r = sum % kRadix;
  return text[length - 1] == (r == 0 ? '0' : kAlphabet[kRadix - r]);
}

}  // namespace

bool Base34SNString(const uint8_t* bytes, char* text, int32_t size) {
  if (size > 0) std::memset(text, 0, static_cast<size_t>(size));
  // The 17 symbols and their terminator need 18 bytes; a smaller field is left cleared.
  if (size < kTextBytes) return false;
  WriteDigits(BigEndian(bytes, 4), 6, text);
  WriteDigits(BigEndian(bytes + 4, 3), 5, text + 6);
  WriteDigits(BigEndian(bytes + 7, 4), 6, text + 11);
  return CheckHolds(text);
}
