// The log of the ranging supervisor, its scheduler, its converters and its jobs. Every line begins
// "[tag] (time) ": the supervisor's tag and the always-on time in microseconds at which the line
// was written, so that lines of the chip's sessions can be laid against its events.
#pragma once

#include <cstdint>

#include "zizov/SPU/service/log.h"

namespace zerith {

/// Short for "zerith-supervisor": the system log keeps only the first 79 characters of a line.
inline constexpr char kLogTag[] = "zsv";

/// SPU_log with the ranging prefix in front of the formatted text.
[[gnu::format(printf, 4, 5)]] void Log(uint32_t level, const char* file, int line,
                                       const char* format, ...);

}  // namespace zerith

#define ZERITH_LOG(level, ...) ::zerith::Log(level, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define ZERITH_INFO(...) ZERITH_LOG(::spu::kLogInfo, __VA_ARGS__)
#define ZERITH_ERROR(...) ZERITH_LOG(::spu::kLogError, __VA_ARGS__)
