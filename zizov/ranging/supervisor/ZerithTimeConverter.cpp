/*
 * Keeps the two latest points of a pair of clocks in two alternating slots and maps a time on one
 * clock to the other along the straight line through them. addPair must have accepted two points
 * in a row before a conversion can succeed; until then the result is nullopt. Both directions run
 * through Convert, which differs only in the members it reads as source and target and in its
 * limit. Convert's failures set one latch for both directions, and addPair clears it.
 */
#include "zizov/ranging/supervisor/ZerithTimeConverter.h"

#include <cmath>

#include "zizov/SPU/service/log.h"

namespace zerith {
namespace {

constexpr uint32_t kBluetoothClockMask = 0x0FFFFFFF;
constexpr double kChipTicksPerMicro = 38.4, kBluetoothMicrosPerTick = 312.5;

}  // namespace

template <typename... Arguments>
void AOPZerithTimeConverter::Write(uint32_t level, int line, const char* format,
                                   Arguments... arguments) const {
  if (log_ != nullptr) log_(level, __FILE_NAME__, line, format, arguments...);
}

// The result tells Convert whether this call set the latch, so that a second log line follows only
// a first one that was let through.
template <typename... Arguments>
bool AOPZerithTimeConverter::Fail(int line, const char* format, Arguments... arguments) const {
  if (latched_) return false;
  latched_ = true;
  Write(spu::kLogError, line, format, arguments...);
  return true;
}

void AOPZerithTimeConverter::addPair(uint64_t a, uint64_t b) {
  const Pair pair{a, b};
  if (debug_) LogPairs(pair);
  latched_ = false;
  if (count_ != 0) {
    const Pair& newest = pairs_[newest_];
    // Only the newest point is compared. Equal times pass both tests, so a repeated point is
    // stored, and Convert refuses the pair until the times differ.
    if (BreaksFrom(pair, newest, Break::kOlder) || BreaksFrom(pair, newest, Break::kJump))
      count_ = 0;
  }
  // newest_ starts at 1, so the first point goes to slot 0 and the next to slot 1. After a break
  // the other slot still holds a stale point; the count of 1 keeps Convert from using it.
  newest_ ^= 1;
  pairs_[newest_] = pair;
  if (count_ < 2) ++count_;
}

void AOPZerithTimeConverter::LogPairs(const Pair& pair) const {
  const Pair& newest = pairs_[newest_];
  const Pair& previous = pairs_[newest_ ^ 1];
  Write(spu::kLogInfo, __LINE__, "addTimeSyncEvent: %s t_a %llu t_b %llu", name_, pair.a, pair.b);
  Write(spu::kLogInfo, __LINE__, "addTimeSyncEvent: %s num %d", name_, count_);
  Write(spu::kLogInfo, __LINE__, "addTimeSyncEvent: %s mrt_a %llu mrt_t %llu", name_, newest.a,
        newest.b);
  Write(spu::kLogInfo, __LINE__, "addTimeSyncEvent: %s prt_a %llu prt_t %llu", name_, previous.a,
        previous.b);
}

bool AOPZerithTimeConverter::BreaksFrom(const Pair& pair, const Pair& newest, Break kind) const {
  const bool older = pair.a < newest.a || pair.b < newest.b;
  // The subtractions are unsigned and would wrap for an older pair, hence the test of `older`
  // first. A step of exactly the limit is accepted.
  const bool jumps =
      !older && (pair.a - newest.a > limits_.jump_a || pair.b - newest.b > limits_.jump_b);
  const bool breaks = kind == Break::kOlder ? older : jumps;
  const char* step = kind == Break::kOlder ? "addTimeSyncEvent1" : "addTimeSyncEvent2";
  if (breaks) {
    Write(spu::kLogError, __LINE__, "%s: %s t_a %llu mrt_a %llu", step, name_, pair.a, newest.a);
    Write(spu::kLogError, __LINE__, "%s: %s t_b %llu mrt_b %llu", step, name_, pair.b, newest.b);
  }
  return breaks;
}

std::optional<uint64_t> AOPZerithTimeConverter::aToB(uint64_t a) const {
  return Convert(a, {"a_to_b_time", &Pair::a, &Pair::b, limits_.a_to_b});
}

std::optional<uint64_t> AOPZerithTimeConverter::bToA(uint64_t b) const {
  return Convert(b, {"b_to_a_time", &Pair::b, &Pair::a, limits_.b_to_a});
}

std::optional<uint64_t> AOPZerithTimeConverter::Convert(uint64_t t,
                                                        const Direction& direction) const {
  if (count_ < 2) {
    Fail(__LINE__, "%s: %s numTimeSyncEvents_ (%d) < 2", direction.function, name_, count_);
    return std::nullopt;
  }
  const Pair& older = pairs_[newest_ ^ 1];
  const Pair& newer = pairs_[newest_];
  const uint64_t t1 = older.*direction.from, t2 = newer.*direction.from;
  const uint64_t s1 = older.*direction.to, s2 = newer.*direction.to;
  if (t < t1 && t1 - t > direction.limit) {
    Fail(__LINE__, "%s t_target (%llu) < t1 (%llu)...e_lim (%llu)", name_, t, t1, direction.limit);
    return std::nullopt;
  }
  if (t > t2 && t - t2 > direction.limit) {
    Fail(__LINE__, "%s t_target (%llu) > t2 (%llu)...e_lim (%llu)", name_, t, t2, direction.limit);
    return std::nullopt;
  }
  // Equal source times would make the slope's divisor 0.
  if (!(t1 < t2 && s1 < s2)) {
    // Two lines, so that neither clock's pair is cut off at the end of a log line.
    if (Fail(__LINE__, "%s t2 (%llu) <= t1 (%llu) || ...", name_, t2, t1))
      Write(spu::kLogError, __LINE__, "... %s s2 (%llu) <= s1 (%llu)", name_, s2, s1);
    return std::nullopt;
  }
  // With points (38,400,000, 1,000,000) and (76,800,000, 2,000,000), a = 96,000,000 has a span of
  // 57,600,000 and an offset of 1,500,000, which gives b = 2,500,000.
  const double slope = static_cast<double>(s2 - s1) / static_cast<double>(t2 - t1);
  const double span = t >= t1 ? static_cast<double>(t - t1) : -static_cast<double>(t1 - t);
  const auto offset = static_cast<int64_t>(std::round(slope * span));
  if (offset < 0 && static_cast<uint64_t>(-offset) > s1) {
    Fail(__LINE__, "%s s_offset %lld s1 %llu, negative s_target", name_,
         static_cast<long long>(offset), s1);
    return std::nullopt;
  }
  // A negative offset wraps in the cast and the sum wraps back, which amounts to a subtraction;
  // the check above keeps it from passing below 0.
  return s1 + static_cast<uint64_t>(offset);
}

uint64_t MicrosToChipTicks(uint64_t micros) {
  return static_cast<uint64_t>(std::round(static_cast<double>(micros) * kChipTicksPerMicro));
}

uint64_t BluetoothClockToMicros(uint32_t clock, double offset) {
  // The mask drops the upper four bits: 0x10000002 counts as 2 ticks, so 625 µs plus the offset.
  // The result falls back when the 28 bits wrap, after about 23.3 hours.
  return static_cast<uint64_t>(
      std::round((clock & kBluetoothClockMask) * kBluetoothMicrosPerTick + offset));
}

}  // namespace zerith
