// Appending formatted text.
#include "vrn/core/CFile.h"

#include <cstdarg>
#include <cstdio>

int CFile::Print(const char* format, ...) {
  const std::span<char> room = buffer_.subspan(length_);
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(room.data(), room.size(), format, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<size_t>(length) >= room.size()) {
    if (!room.empty()) room.front() = '\0';
    return 0;
  }
  length_ += length;
  return length;
}
