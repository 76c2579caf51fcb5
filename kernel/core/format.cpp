// Formatting into a buffer, by the C library.
#include "kernel/core/format.h"

#include <cstdio>

namespace kernel {

size_t FormatV(std::span<char> buffer, const char* format, va_list arguments) {
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  if (length >= 0) return static_cast<size_t>(length);
  if (!buffer.empty()) buffer.front() = '\0';
  return 0;
}

size_t Format(std::span<char> buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatV(buffer, format, arguments);
  va_end(arguments);
  return length;
}

}  // namespace kernel
