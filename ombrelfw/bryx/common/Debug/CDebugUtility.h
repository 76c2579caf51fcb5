// Writes firmware data into host files through the back channel, and carries the back channel's
// self-test, which reads five reference files a hundred times and writes each copy back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class CDebugUtility : public CObject {
 public:
  static constexpr size_t kNameSize = 128;

  CDebugUtility(const char* name, CObject* parent);
  ~CDebugUtility() override;

  /// The instance's debug level, or 10 without one.
  static int InstanceDbgLevel();

  /// Writes `length` bytes that the host can reach to the host file `name`. 1 on success.
  int saveDataFile(const char* name, size_t maxNameLen, const void* data, uint32_t length);
  /// Copies the data into shared memory and writes it to the file that the format names.
  [[gnu::format(printf, 4, 5)]] bool fileWrite(const void* data, uint32_t length,
                                               const char* nameFormat, ...);

  static inline CDebugUtility* instance = nullptr;

 private:
  void* buffer_ = nullptr;
  os::OwnedMutex mutex_;
  char fileName_[kNameSize] = {};
};

/// The back channel's self-test: 100 passes over the five reference files.
void CDebugUtilityRPCTest();
