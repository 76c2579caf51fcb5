// The motion library's log: binary records of argument words and a format named by its offset in
// the section of format strings, which the image file carries and the host decodes with. Nothing
// is formatted here.
//
//   TZ_LOG(1, "Ping %d", value);
//   TZ_LOG(2, "SENSOR,Gyro,%f,%llu", rate, time);  // Level 2 only at a threshold of 2 or more.
//
// A float takes one word, as its bits; a 64-bit integer two, low word first; anything else one.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tz::log {

/// The section's bounds; the offset of a format within it names it.
uint32_t FormatOffset(const char* format);

/// Room for `count` argument words at `level`, the log locked. Always returns usable room.
uint32_t* Begin(size_t count, int level);
/// Completes the record that Begin started, and unlocks.
void Commit(const char* format);

template <typename T>
constexpr size_t WordsOf() {
  using V = std::decay_t<T>;
  if constexpr (std::is_floating_point_v<V>) return 1;
  if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) return sizeof(V) > 4 ? 2 : 1;
  return 1;
}

template <typename T>
uint32_t* Put(uint32_t* words, const T& value) {
  using V = std::decay_t<T>;
  if constexpr (std::is_floating_point_v<V>) {
    *words++ = std::bit_cast<uint32_t>(static_cast<float>(value));
  } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
    const uint64_t wide = static_cast<uint64_t>(value);
    *words++ = static_cast<uint32_t>(wide);
    if constexpr (sizeof(V) > 4) *words++ = static_cast<uint32_t>(wide >> 32);
  } else {
    *words++ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  }
  return words;
}

template <typename... Arguments>
void Record(int level, const char* format, const Arguments&... arguments) {
  constexpr size_t kCount = (size_t{0} + ... + WordsOf<Arguments>());
  [[maybe_unused]] uint32_t* words = Begin(kCount, level);
  ((words = Put(words, arguments)), ...);
  Commit(format);
}

}  // namespace tz::log

/// A format string in the section of formats, which is not loaded.
#define TZ_LOG_FORMAT(text)                                                                \
  ([]() -> const char* {                                                                   \
    [[gnu::section("__tza_log_string"), gnu::used]] static const char tz_format_[] = text; \
    return tz_format_;                                                                     \
  }())

#define TZ_LOG(level, text, ...) \
  ::tz::log::Record(level, TZ_LOG_FORMAT(text) __VA_OPT__(, ) __VA_ARGS__)
