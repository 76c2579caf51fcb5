// One line of a lens test script: up to eight numbers separated by spaces, each an optional run
// of signs, an integer part and an optional fraction. Leading blanks are skipped; a line whose
// first other character is '#' or '/' is a comment.
#include <cstdlib>
#include <cstring>

#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// One number at `text`: signs, an integer part and an optional fraction. Advances past it.
float ParseNumber(const char*& text) {
  const bool negative = *text == '-';
  while (*text == '+' || *text == '-') ++text;
  double integer = 0;
  while (IsDigit(*text)) integer = integer * 10 + (*text++ - '0');
  double fraction = 0;
  double scale = 1;
  if (*text == '.') {
    ++text;
    while (IsDigit(*text)) {
      fraction = fraction * 10 + (*text++ - '0');
      scale *= 10;
    }
  }
  const double value = integer + fraction / scale;
  return static_cast<float>(negative ? -value : value);
}
}  // namespace

int CLensCtrlDrv::ParseScriptCmd(char* line, float* out, int maxFields, int base) {
  const char* text = line;
  while (IsBlank(*text)) ++text;
  if (*text == '#' || *text == '/' || *text == '\0') return 0;
  int fields = 0;
  bool spaceAfterLast = false;
  while (*text != '\0') {
    const char* start = text;
    if (base == 10) {
      const float value = ParseNumber(text);
      if (out != nullptr) out[fields] = value;
    } else if (base == 0) {
      const int32_t value = std::atoi(start);
      if (out != nullptr) std::memcpy(&out[fields], &value, sizeof(value));
    }
    // Whatever follows a number up to the next space is ignored.
    while (*text != '\0' && *text != ' ') ++text;
    ++fields;
    spaceAfterLast = *text == ' ';
    while (*text == ' ') ++text;
    if (fields == maxFields) return spaceAfterLast ? maxFields : fields - 1;
  }
  return spaceAfterLast ? fields : fields - 1;
}
