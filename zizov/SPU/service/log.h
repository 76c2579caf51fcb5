// Logging, checks and fatal assertions of the sensor hub.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/abort.h"
#include "zizov/wire/status.h"

namespace spu {
inline constexpr uint32_t kLogInfo = 1, kLogError = 3;

/// Logs "CheckMacros: %s error: %x" and answers `status`.
Status LogCheck(const char* file, int line, Status status);
}  // namespace spu

/// A line for the system log. It is dropped unless the host is running.
[[gnu::format(printf, 4, 5)]] void SPU_log(uint32_t level, const char* file, int line,
                                           const char* format, ...);

[[noreturn]] void SPU_assert_failed(const char* file, int line, uint64_t value);
[[noreturn]] void SPU_assert_failed_message(const char* file, int line, const char* text);

#define SPU_LOG(level, ...) SPU_log(level, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define SPU_INFO(...) SPU_LOG(::spu::kLogInfo, __VA_ARGS__)
#define SPU_ERROR(...) SPU_LOG(::spu::kLogError, __VA_ARGS__)

/// Logs a failed check. Its value is `status`: `return SPU_FAIL(spu::kBadArgument);`
#define SPU_FAIL(status) ::spu::LogCheck(__FILE_NAME__, __LINE__, status)

/// Unless `condition` holds, logs and returns `status`.
#define SPU_REQUIRE(condition, status)         \
  do {                                         \
    if (!(condition)) return SPU_FAIL(status); \
  } while (false)

/// Returns the status of `call` unless it is kOk. SPU_CHECK also logs it.
#define SPU_TRY(call)                                                                            \
  do {                                                                                           \
    if (const ::spu::Status spu_status_ = (call); spu_status_ != ::spu::kOk) return spu_status_; \
  } while (false)
#define SPU_CHECK(call)                                                      \
  do {                                                                       \
    if (const ::spu::Status spu_status_ = (call); spu_status_ != ::spu::kOk) \
      return SPU_FAIL(spu_status_);                                          \
  } while (false)

/// Stops the processor unless `condition` holds. It is evaluated in every build.
#define SPU_ASSERT(condition) SPU_ASSERT_VALUE(condition, 0)
#define SPU_ASSERT_VALUE(condition, value)                                                      \
  do {                                                                                          \
    if (!(condition)) SPU_assert_failed(__FILE_NAME__, __LINE__, static_cast<uint64_t>(value)); \
  } while (false)

/// Stops the processor when the kernel call fails.
#define SPU_ASSERT_KERNEL(call)                                   \
  do {                                                            \
    const MRL_status spu_status_ = (call);                        \
    SPU_ASSERT_VALUE(!MRL_ST_IS_ERROR(spu_status_), spu_status_); \
  } while (false)
