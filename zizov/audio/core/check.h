// The audio graph's status words and its checks. A failed check logs the file, the function, the
// line, the failing expression and the status at level 1, and hands the status back unchanged.
#pragma once

#include <cstdint>

#include "zizov/SPU/service/log.h"
#include "zizov/wire/status.h"

namespace audio {

using spu::Status;

inline constexpr Status kOk = spu::kOk;
inline constexpr Status kError = spu::kError;
inline constexpr Status kNoMemory = spu::kNoMemory;
inline constexpr Status kNoResources = spu::kNoResources;
inline constexpr Status kNoDevice = spu::kNoDevice;
inline constexpr Status kBadArgument = spu::kBadArgument;
inline constexpr Status kWriteLocked = static_cast<Status>(0xE00002C4);
inline constexpr Status kUnsupported = spu::kUnsupported;
inline constexpr Status kInternal = static_cast<Status>(0xE00002C9);
inline constexpr Status kNotWritable = static_cast<Status>(0xE00002CF);
inline constexpr Status kBadData = static_cast<Status>(0xE00002D1);
inline constexpr Status kBusy = spu::kBusy;
inline constexpr Status kOffline = spu::kOffline;
inline constexpr Status kNotReady = spu::kNotReady;
inline constexpr Status kNoSpace = spu::kNoSpace;
inline constexpr Status kNotPermitted = spu::kNotPermitted;
inline constexpr Status kNoPower = static_cast<Status>(0xE00002E3);
inline constexpr Status kOverrun = spu::kOverrun;
inline constexpr Status kNotFound = spu::kNotFound;

/// The level of the graph's log lines.
inline constexpr uint32_t kLogLevel = 1;

Status CondFailed(const char* file, int line, const char* function, const char* text,
                  Status status);
Status ExpFailed(const char* file, int line, const char* function, const char* text, Status status);
Status PtrFailed(const char* file, int line, const char* function, const char* text, Status status);
Status Failed(const char* file, int line, const char* function, Status status);
/// A failed kernel call, in the kernel form; answers `status`, the caller's own for it.
Status KernelFailed(const char* file, int line, const char* function, const char* text,
                    uint32_t kernelStatus, Status status);

/// A graph list that is full: stops the system with "audio panic.. cond fail:
/// !(list.AddNode(&node))", naming the list and the node as the board's graph does.
[[noreturn]] void ListFull(const char* file, int line, const char* list, const char* node);

/// A profiling event of the audio category (5), for the profiler with index 7 when it exists.
void RecordProfileEvent(uint32_t code, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);

}  // namespace audio

#define AUDIO_LOG(...) SPU_log(::audio::kLogLevel, __FILE_NAME__, __LINE__, __VA_ARGS__)

/// Unless `condition` holds, logs it and returns `status`.
#define AUDIO_REQUIRE(condition, status)                                                 \
  do {                                                                                   \
    if (!(condition))                                                                    \
      return ::audio::CondFailed(__FILE_NAME__, __LINE__, __func__, #condition, status); \
  } while (false)

/// When `refusal` holds, logs it as the failed expression and returns `status`.
#define AUDIO_REFUSE(refusal, status)                                                          \
  do {                                                                                         \
    if (refusal)                                                                               \
      return ::audio::ExpFailed(__FILE_NAME__, __LINE__, __func__, "!(" #refusal ")", status); \
  } while (false)

/// Unless `pointer` is set, logs it and returns `status`.
#define AUDIO_REQUIRE_PTR(pointer, status)                                            \
  do {                                                                                \
    if ((pointer) == nullptr)                                                         \
      return ::audio::PtrFailed(__FILE_NAME__, __LINE__, __func__, #pointer, status); \
  } while (false)

/// Returns the status of `call`, logged, unless it is kOk.
#define AUDIO_EXPECT(call)                                                                \
  do {                                                                                    \
    if (const ::audio::Status audio_status_ = (call); audio_status_ != ::audio::kOk)      \
      return ::audio::ExpFailed(__FILE_NAME__, __LINE__, __func__, #call, audio_status_); \
  } while (false)

/// As AUDIO_REQUIRE, AUDIO_REFUSE and AUDIO_EXPECT, but the log names the check with `text`: the
/// wording that the graph's log lines have always carried, where the code's own spelling differs.
#define AUDIO_REQUIRE_AS(condition, text, status)                                                  \
  do {                                                                                             \
    if (!(condition)) return ::audio::CondFailed(__FILE_NAME__, __LINE__, __func__, text, status); \
  } while (false)
#define AUDIO_REFUSE_AS(refusal, text, status)                                               \
  do {                                                                                       \
    if (refusal) return ::audio::ExpFailed(__FILE_NAME__, __LINE__, __func__, text, status); \
  } while (false)
#define AUDIO_EXPECT_AS(call, text)                                                      \
  do {                                                                                   \
    if (const ::audio::Status audio_status_ = (call); audio_status_ != ::audio::kOk)     \
      return ::audio::ExpFailed(__FILE_NAME__, __LINE__, __func__, text, audio_status_); \
  } while (false)

/// Unless the kernel call succeeds, logs it in the kernel form and returns `status`.
#define AUDIO_MRL_EXPECT_AS(call, text, status)                                                \
  do {                                                                                         \
    if (const MRL_status audio_mrl_status_ = (call); MRL_ST_IS_ERROR(audio_mrl_status_))       \
      return ::audio::KernelFailed(__FILE_NAME__, __LINE__, __func__, text, audio_mrl_status_, \
                                   status);                                                    \
  } while (false)

/// Logs a failure that has no expression of its own; its value is `status`.
#define AUDIO_FAIL(status) ::audio::Failed(__FILE_NAME__, __LINE__, __func__, status)

/// A set-up condition that leaves nothing to go on with: stops the system.
#define AUDIO_PANIC_IF(condition)                                                                 \
  do {                                                                                            \
    if (condition)                                                                                \
      SPU_assert_failed_message(__FILE_NAME__, __LINE__, "audio panic.. cond fail: " #condition); \
  } while (false)
