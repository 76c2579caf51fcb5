// Converts time stamps between two clocks by linear interpolation between the last two sync pairs
// of the clocks, as far as a limit beyond them. The ranging supervisor keeps two: "RH" between chip
// ticks and the always-on timebase, "RB" between chip ticks and the Bluetooth controller's clock.
//
// A pair that goes back in either clock, or jumps further than its limit, starts the pairs afresh.
// Each failure is logged only until the next pair arrives. The owner serialises the calls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zerith {

class AOPZerithTimeConverter {
 public:
  struct Limits {
    uint64_t a_to_b;  ///< How far beyond the pairs a time may lie, in a units.
    uint64_t b_to_a;  ///< The same in b units.
    uint64_t jump_a;  ///< How far a new pair may lie from the newest, in a units.
    uint64_t jump_b;
  };
  /// printf-style, as SPU_log; the converter's name comes first among the arguments.
  using Log = void (*)(uint32_t level, const char* file, int line, const char* format, ...);

  /// Chip ticks (38.4 a microsecond) against always-on microseconds.
  static constexpr Limits kChipToHub{
      .a_to_b = 115'200'000, .b_to_a = 3'000'000, .jump_a = 384'000'000, .jump_b = 10'000'000};
  /// Chip ticks against Bluetooth microseconds.
  static constexpr Limits kChipToBluetooth{
      .a_to_b = 192'000'000, .b_to_a = 5'000'000, .jump_a = 384'000'000, .jump_b = 10'000'000};

  constexpr AOPZerithTimeConverter(const char* name, const Limits& limits)
      : name_(name), limits_(limits) {}

  void setLog(Log log, bool debug) {
    log_ = log;
    debug_ = debug;
  }
  void addPair(uint64_t a, uint64_t b);
  std::optional<uint64_t> aToB(uint64_t a) const;
  std::optional<uint64_t> bToA(uint64_t b) const;

  uint32_t pairs() const { return count_; }
  const char* name() const { return name_; }

 private:
  struct Pair {
    uint64_t a;
    uint64_t b;
  };
  struct Direction {
    const char* function;
    uint64_t Pair::* from;
    uint64_t Pair::* to;
    uint64_t limit;
  };

  /// The debug lines of a new pair: it, the count, and the newest and previous pairs it follows.
  void LogPairs(const Pair& pair) const;
  std::optional<uint64_t> Convert(uint64_t t, const Direction& direction) const;
  /// A pair older than the newest in either clock, or one beyond the jump limit in either.
  enum class Break { kOlder, kJump };
  bool BreaksFrom(const Pair& pair, const Pair& newest, Break kind) const;
  /// Logs a failure while the latch is clear, and sets it. False when the latch was set.
  template <typename... Arguments>
  bool Fail(int line, const char* format, Arguments... arguments) const;
  template <typename... Arguments>
  void Write(uint32_t level, int line, const char* format, Arguments... arguments) const;

  const char* const name_;
  const Limits limits_;
  std::array<Pair, 2> pairs_{};
  uint32_t count_ = 0;
  uint32_t newest_ = 1;
  Log log_ = nullptr;
  bool debug_ = false;
  mutable bool latched_ = false;
};

/// Microseconds in chip ticks, rounded.
uint64_t MicrosToChipTicks(uint64_t micros);
/// A Bluetooth clock value (312.5 µs a tick, 28 bits) in microseconds from `offset`, rounded.
uint64_t BluetoothClockToMicros(uint32_t clock, double offset);

}  // namespace zerith
