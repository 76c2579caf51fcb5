// Formatted text appended to a memory buffer.
#pragma once

#include <cstddef>
#include <span>

class CFile {
 public:
  explicit CFile(std::span<char> buffer) : buffer_(buffer) {}

  /// Answers the text's length, or 0 when it does not fit with its terminator.
  [[gnu::format(printf, 2, 3)]] int Print(const char* format, ...);
  /// The text so far.
  std::span<const char> TextGet() const { return buffer_.first(length_); }

 private:
  std::span<char> buffer_;
  size_t length_ = 0;
};
