// One line of a host script as numbers: fields separated by runs of spaces, each read as a 32-bit
// integer (decimal or hexadecimal) or as a float.
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/ic_properties.h"

namespace q6isp {
namespace {

enum ScriptMode : int { kIntegers = 0, kFloats = 10 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// [+...][-][+...]digits[.digits]; the first other character ends it.
float ParseFloatField(const char* text) {
  while (*text == '+') ++text;
  float sign = 1.0f;
  if (*text == '-') {
    sign = -1.0f;
    ++text;
    while (*text == '+') ++text;
  }
  float whole = 0.0f;
  for (; IsDigit(*text); ++text) whole = whole * 10.0f + static_cast<float>(*text - '0');
  float fraction = 0.0f;
  float divisor = 1.0f;
  if (*text == '.') {
    for (++text; IsDigit(*text); ++text) {
      fraction = fraction * 10.0f + static_cast<float>(*text - '0');
      divisor *= 10.0f;
    }
  }
  return sign * (whole + fraction / divisor);
}

void ConvertField(const char* field, void* out, int index, int mode) {
  if (mode == kIntegers) {
    const uint32_t value = NewAtoi(field);
    std::memcpy(static_cast<std::byte*>(out) + index * sizeof(int32_t), &value, sizeof value);
  } else if (mode == kFloats) {
    const float value = ParseFloatField(field);
    std::memcpy(static_cast<std::byte*>(out) + index * sizeof(float), &value, sizeof value);
  }
}

}  // namespace

int ParseScriptLine(char* line, void* out, int maxCount, int mode) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '#' || *p == '/') return 0;
  if (maxCount < 1) return 0;
  for (int index = 0;;) {
    ConvertField(p, out, index, mode);
    while (*p != ' ' && *p != '\0') ++p;
    if (*p != ' ') return index;
    while (*p == ' ') ++p;
    if (++index == maxCount) return maxCount;
  }
}

std::optional<std::span<std::byte>> HostScriptSpan(uint32_t address, uint32_t length) {
  if (address == 0 || length == 0) return std::nullopt;
  // The range is sized in 64 bits, so that it cannot wrap past the end of the address space.
  return hal::Resolve(hal::Address(address), uint64_t{length}, hal::Access::kRead);
}

}  // namespace q6isp
