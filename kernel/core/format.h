// The kernel's printf rules, for abort messages, the system log and the console: those of the C
// library, floating point included. Formatting takes neither a kernel lock nor the kernel's heap,
// so it works in any context, a crash included.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <span>

namespace kernel {

/// Writes as much as fits, always terminated unless `buffer` is empty. Returns the length that the
/// whole text has, so the text was cut when the result is not below `buffer.size()`.
[[gnu::format(printf, 2, 0)]] size_t FormatV(std::span<char> buffer, const char* format,
                                             va_list arguments);
[[gnu::format(printf, 2, 3)]] size_t Format(std::span<char> buffer, const char* format, ...);

}  // namespace kernel
