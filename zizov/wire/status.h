// The status word that every layer of the sensor hub returns, and that its peers receive.
#pragma once

#include <cstdint>

namespace spu {

enum Status : uint32_t {
  kOk = 0,
  kError = 0xE00002BC,
  kNoMemory = 0xE00002BD,
  kNoResources = 0xE00002BE,
  kNoDevice = 0xE00002C0,
  kNotPrivileged = 0xE00002C1,
  kBadArgument = 0xE00002C2,
  /// In a chain of handlers also: not handled here, try the next.
  kUnsupported = 0xE00002C7,
  kCannotMap = 0xE00002C9,  ///< Host memory could not be registered.
  kInternalError = 0xE00002C9,
  kIoError = 0xE00002CA,
  kNotWritable = 0xE00002CF,
  kBusy = 0xE00002D5,
  kTimeout = 0xE00002D6,
  kOffline = 0xE00002D7,
  kNotReady = 0xE00002D8,
  kNoSpace = 0xE00002DB,
  kNotPermitted = 0xE00002E2,
  kUnderrun = 0xE00002E7,
  kOverrun = 0xE00002E8,
  kNotFound = 0xE00002F0,
};

}  // namespace spu
