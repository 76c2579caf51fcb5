// How the voice trigger's code logs a failed check: in one of four forms, with the name of the
// source, the function, the line and the status, which the check then returns unchanged.
//
// The service defines LogCheck on the hub's log; a test may define its own.
#pragma once

#include <cstdint>

#include "zizov/wire/status.h"

namespace voicetrigger {

enum class CheckForm {
  kNullPointer,  ///< pointer "%s" is null, cannot continue
  kCondition,    ///< condition "%s" failed
  kExpression,   ///< expression "%s" failed
  kFailed,       ///< failed, status: ... and then the text
};

void LogCheck(const char* source, CheckForm form, const char* text, const char* function, int line,
              spu::Status status);

}  // namespace voicetrigger

/// Each needs `kLogSource` in scope, and answers `status`.
#define VT_FAIL(form, text, status)                                                                \
  (::voicetrigger::LogCheck(kLogSource, ::voicetrigger::CheckForm::form, text, __func__, __LINE__, \
                            status),                                                               \
   status)

/// Returns `status` unless `pointer` is set.
#define VT_REQUIRE_POINTER(pointer, status)                                   \
  do {                                                                        \
    if ((pointer) == nullptr) return VT_FAIL(kNullPointer, #pointer, status); \
  } while (false)

/// Returns `status` unless `condition` holds; the log names the condition as it is written.
#define VT_REQUIRE(condition, status)                                 \
  do {                                                                \
    if (!(condition)) return VT_FAIL(kCondition, #condition, status); \
  } while (false)
