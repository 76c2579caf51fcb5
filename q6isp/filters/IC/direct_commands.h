// The direct commands' call record and row, shared by the command processor and the families of
// direct commands (capture_direct_*.cpp). A direct command runs at once on the filter's task and
// answers in its message, or in the poster's memory that the message points to, before the
// acknowledgement releases the poster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "vrn/core/CLogger.h"

/// The command processor's errors and warnings, at the filter's debug level; each file defines
/// kLogSource.
#define CAPTURE_ERROR(filter, ...) \
  VRN_LOG_AT((filter).DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, __VA_ARGS__)
#define CAPTURE_WARNING(filter, ...) \
  VRN_LOG_AT((filter).DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning, __VA_ARGS__)

/// One direct command as the processor got it. Message bytes are named as the setters place them
/// (the argument area starts at message byte 52).
struct CImageCaptureQ3::DirectCall {
  int code;
  size_t length;
  std::byte* area;  ///< The message from the camera channel on.
  int result = 0;   ///< What the processor answers.

  template <typename T>
  T Arg(size_t messageByte) const {
    T value;
    std::memcpy(&value, area + messageByte - q6isp::kCICCommandAreaOffset, sizeof(value));
    return value;
  }
  template <typename T>
  void Reply(size_t messageByte, T value) {
    std::memcpy(area + messageByte - q6isp::kCICCommandAreaOffset, &value, sizeof(value));
  }
  /// A pointer argument into the poster's memory; null when the poster gave none.
  template <typename T>
  T* Pointer(size_t messageByte) const {
    return reinterpret_cast<T*>(Arg<uintptr_t>(messageByte));
  }
  std::byte* At(size_t messageByte) const {
    return area + messageByte - q6isp::kCICCommandAreaOffset;
  }
};

struct CImageCaptureQ3::DirectRow {
  int code;
  void (*run)(CImageCaptureQ3& filter, DirectCall& call);
};
