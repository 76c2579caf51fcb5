// For calls to the operating system whose failure the rig cannot work around.
#pragma once

#include <cerrno>
#include <cstring>

#include "rig/board/failure.h"

namespace rig::emulator {

/// Passes on the result of the call named `what`, or fails the run with its error.
template <typename Result>
Result Checked(Result result, const char* what) {
  if (result < 0) Fail("%s: %s", what, std::strerror(errno));
  return result;
}

}  // namespace rig::emulator
