// The kernel's printf rules, for abort messages, the system log and the console.
//
// They are the C library's for flags (- + space # 0), width, precision (both also *), the lengths
// hh h l ll z j t and the conversions d i u o x X c s p f F e E g G %. A null string prints
// "(null)", a pointer as 0x and its hex digits, anything unknown as it stands; %n is not obeyed.
// Formatting takes no lock and no heap and little stack, so it works in any context, a crash
// included.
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
