// The sensor configuration mode decision, the integer parser of debug and host texts, and the
// XOR digest of register tables.
#include <algorithm>

#include "q6isp/common/misc/SysUtil.h"

namespace {

/// The mode when no selector pair matches.
constexpr uint32_t kOtherMode = 12;

/// Modes by the c selector (2, 1, 4) and the pair (1, 1), (1, 0), (0, 1).
struct sModeRow {
  uint8_t c;
  uint32_t both, aOnly, bOnly;
};
constexpr sModeRow kModeRows[] = {{2, 1, 2, 3}, {1, 4, 5, 6}, {4, 7, 8, 9}};

uint32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return 0xFF;
}

}  // namespace

uint32_t GetSensorConfigMode(uint16_t a, uint16_t b, uint8_t c, bool d, bool e, bool) {
  if (d) return 10;
  if (e) return 11;
  if (a == 0 && b == 0) return 0;
  for (const sModeRow& row : kModeRows) {
    if (row.c != c) continue;
    if (a == 1 && b == 1) return row.both;
    if (a == 1 && b == 0) return row.aOnly;
    if (a == 0 && b == 1) return row.bOnly;
  }
  return kOtherMode;
}

uint32_t NewAtoi(const char* text) {
  if (text == nullptr) return 0;
  const bool negative = *text == '-';
  // Leading '+' characters, and '-' characters each followed by '+' characters.
  while (*text == '+' || (*text == '-' && text[1] == '+')) {
    ++text;
    while (*text == '+') ++text;
  }
  if (negative && *text == '-') ++text;
  uint32_t radix = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text += 2;
  }
  uint32_t value = 0;
  for (; DigitValue(*text) < radix; ++text) value = value * radix + DigitValue(*text);
  return negative ? 0u - value : value;
}

uint16_t CRC16Truncated(const uint32_t* words, uint32_t length1, uint32_t length2) {
  const uint32_t count = std::min(length1, length2) / 4;
  uint32_t x = 0;
  for (uint32_t i = 0; i < count; ++i) x ^= words[i];
  return static_cast<uint16_t>((x ^ (x >> 16)) & 0xFFFF);
}
