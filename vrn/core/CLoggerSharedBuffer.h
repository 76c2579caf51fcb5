// The logger that writes fixed-size text slots into a buffer that the host reads. When the host
// falls behind, the oldest slot is dropped. It has no lock: one writer at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CLogger.h"

class CLoggerSharedBuffer : public CLogger {
 public:
  /// Whether the host's sizes leave room for the offsets and at least one line.
  static bool IsUsable(size_t total_size, size_t slot_size);

  /// `buffer` and `slot_size` must pass IsUsable.
  CLoggerSharedBuffer(VSNPrintFunction formatter, std::span<std::byte> buffer, uint32_t slot_size);
  ~CLoggerSharedBuffer() override;

 private:
  static int PrintSharedBuffer(const char* format, va_list arguments);
  // Debug, error and assertion lines look the same in a slot.
  static int DebugPrintSharedBuffer(const char* prefix, const char* source, size_t line,
                                    const char* format, va_list arguments);
  static int ErrorPrintSharedBuffer(const char* prefix, const char* source, size_t line,
                                    const char* format, va_list arguments);
  static int AssertPrintSharedBuffer(const char* prefix, const char* source, size_t line,
                                     const char* format, va_list arguments);
  static int LineSharedBuffer(const char* prefix, const char* source, size_t line,
                              const char* format, va_list arguments);

  char* Slot() const;
  uint32_t Next(uint32_t offset) const;
  void Advance();

  static CLoggerSharedBuffer* current_;
  std::span<std::byte> buffer_;
  uint32_t slot_size_;
  /// Our own copy: the host can write the one in the buffer.
  uint32_t write_offset_;
};
