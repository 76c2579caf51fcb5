/*
 * Formats printf-style arguments into a string, which Format returns and Fail throws as a Failure.
 */
#include <cstdarg>
#include <cstdio>

#include "rig/board/failure.h"
#include "rig/board/time.h"

namespace rig {
namespace {

// Measures with a copy of the list, because vsnprintf uses up the one it is given and the second
// pass needs the arguments from the start. The extra byte in that pass is for the terminating
// null.
std::string FormatList(const char* format, va_list arguments) {
  va_list measured;
  va_copy(measured, arguments);
  std::string text(std::vsnprintf(nullptr, 0, format, measured), '\0');
  va_end(measured);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatList(format, arguments);
  va_end(arguments);
  throw Failure(text);
}

// The limits are inclusive: 1000 ms reads "1.000 s", and 999 us stays in microseconds.
std::string ToString(Duration span) {
  const double seconds = InSeconds(span);
  if (span >= 1s) return Format("%.3f s", seconds);
  if (span >= 1ms) return Format("%.3f ms", seconds * 1e3);
  return Format("%.3f us", seconds * 1e6);
}

}  // namespace rig
