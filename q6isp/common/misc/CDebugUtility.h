// Host data files for a firmware without a file system: fixed-name load and save, a size query,
// and printf-style names for write, read and size queries, all through the back channel's file
// requests. The printf-style operations share one name buffer under the name lock; the others
// format on their own stack or use the caller's name and take no lock. Every call blocks until
// the host has answered.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

class CDebugUtility : public CObject {
 public:
  static constexpr size_t kNameBytes = 128;
  static constexpr size_t kScratchBytes = 36'000;

  CDebugUtility(const char* name, CObject* parent);
  ~CDebugUtility() override;

  /// The instance's debug level, or 10 without an instance.
  static int InstanceDbgLevel();

  /// 1 when the host filled `buffer`, else 0.
  int loadDataFile(const char* name, unsigned long maxNameLength, void* buffer, unsigned long size);
  /// 1 when the host stored `buffer`, else 0.
  int saveDataFile(const char* name, unsigned long maxNameLength, const void* buffer,
                   unsigned long size);
  /// 1 when the host answered, else 0 with `size` 0.
  int getFileSize(const char* name, unsigned long nameLength, unsigned long& size);
  /// 0; -1 without an instance.
  static int saveDebugFile(const void* buffer, unsigned long size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  /// Each 0 on success, -1 on failure.
  int fileWrite(const void* buffer, unsigned long size, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  int fileRead(void* buffer, unsigned long size, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  int fileInfo(unsigned long& size, const char* format, ...) __attribute__((format(printf, 3, 4)));

  static inline CDebugUtility* instance = nullptr;

 private:
  /// Formats into the name buffer (cut at 127 characters); the caller holds the lock.
  size_t FormatName(const char* format, va_list arguments);

  void* workBuffer_ = nullptr;
  RESOURCE nameLock_ = 0;
  char nameBuffer_[kNameBytes] = {};
  uint8_t scratch_[kScratchBytes] = {};

 public:
  // The tail word, cleared at construction: the frame counters that the vision filters keep here.
  uint32_t receivedFrames = 0;
  uint32_t finishedFrames = 0;
};
