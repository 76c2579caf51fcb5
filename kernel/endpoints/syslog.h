// The system log: lines of text for the host.
//
// Any context may log. A thread waits when the host is behind; an interrupt handler, or a caller
// that passes `MRL_SYSLOG_NO_WAIT`, loses its line instead. A few lines are kept from before the
// host has supplied its ring.
#pragma once

#include <cstdarg>
#include <cstdint>

/// Levels. Lines above `MRL_SYSLOG_DEBUG` are dropped, and a fatal one stops the system.
inline constexpr uint32_t MRL_SYSLOG_FATAL = 0;
inline constexpr uint32_t MRL_SYSLOG_ERROR = 1;
inline constexpr uint32_t MRL_SYSLOG_WARNING = 2;
inline constexpr uint32_t MRL_SYSLOG_INFO = 3;
inline constexpr uint32_t MRL_SYSLOG_DEBUG = 4;
/// May be added to a level.
inline constexpr uint32_t MRL_SYSLOG_NO_WAIT = 1u << 30;

[[gnu::format(printf, 4, 5)]] void MRL_syslog_printf(uint32_t level, const char* file, int line,
                                                     const char* format, ...);
void _mrl_syslog_vprintf(uint32_t level, const char* file, int line, const char* format,
                         va_list arguments);

/// Logs a line under the caller's own file and line.
#define MRL_SYSLOG(level, ...) MRL_syslog_printf(level, __FILE_NAME__, __LINE__, __VA_ARGS__)

/// Blocks until the host has read every line.
void MRL_syslog_flush();
