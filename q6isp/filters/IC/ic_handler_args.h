// How the capture command handlers read their arguments: the argument copy of a deferred command
// starts at the message's camera channel (byte 52), so argument byte n of the command message is
// byte n - 52 of the copy. Every read is a copy out of the record, whatever its alignment.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace q6isp::capture {

inline constexpr size_t kArgumentAreaStart = 52;

/// The value at message byte `messageOffset` of a command whose argument copy is `arguments`.
template <typename T>
  requires std::is_trivially_copyable_v<T>
T ArgumentAt(const void* arguments, size_t messageOffset) {
  T value;
  std::memcpy(&value,
              static_cast<const std::byte*>(arguments) + (messageOffset - kArgumentAreaStart),
              sizeof value);
  return value;
}

/// Writes `value` back at message byte `messageOffset` (code 92's replaced exposure).
template <typename T>
  requires std::is_trivially_copyable_v<T>
void ArgumentSet(const void* arguments, size_t messageOffset, const T& value) {
  std::memcpy(const_cast<std::byte*>(static_cast<const std::byte*>(arguments)) +
                  (messageOffset - kArgumentAreaStart),
              &value, sizeof value);
}

}  // namespace q6isp::capture
