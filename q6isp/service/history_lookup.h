// The look-up of a time stamp in a camera service's history (CHistoryRing's rules), for the motion
// history and the lens service's XY and Z histories. With W entries written and
// n = min(count, window) readable, oldest = W - n and newest = W - 1:
//   1. an empty history fails; 2. ts 0 stands for now and gives the newest, untested;
//   3. an exact match at the oldest gives lower = upper = it;
//   4. a single readable entry of another time fails, except where `singleLatest` lets a newer ts
//      with the allow-latest flag take it (upper 0, the flag left set);
//   5-6. an invalid newest fails, an exact match at the newest gives it;
//   7. an invalid oldest, or a ts before it, fails;
//   8. a ts after the newest needs the flag and gives lower = newest, upper 0, the flag set;
//   9. two entries bracket directly; 10-11. otherwise a bisection at 64-bit width brackets it.
// Validity is tested at the oldest, the newest and each mid-point visited. A success clears the
// flag unless it says otherwise.
#pragma once

#include <cstdint>

namespace service_history {

struct LookupRules {
  bool singleLatest;  ///< The lens move history's rule for a single entry.
};

/// The bracket found: lower's time stamp <= ts <= upper's.
struct Bracket {
  uint64_t lower;
  uint64_t upper;
};

/// 0 and the bracket, or -1 with lower and upper untouched. `counters` gives WriteCount() and
/// Readable(); `timeOf(index)` an entry's time stamp and `valid(index)` whether it may be used.
template <typename Counters, typename TimeOf, typename Valid>
int LookUp(const Counters& counters, uint64_t ts, uint64_t& lower, uint64_t& upper,
           bool& allowLatest, LookupRules rules, TimeOf timeOf, Valid valid) {
  const uint32_t readable = counters.Readable();
  if (readable == 0) return -1;
  const uint64_t newest = counters.WriteCount() - 1;
  const uint64_t oldest = newest + 1 - readable;
  const auto found = [&](uint64_t low, uint64_t high, bool latest) {
    lower = low;
    upper = high;
    allowLatest = latest;
    return 0;
  };
  if (ts == 0) return found(newest, newest, false);
  const bool oldestValid = valid(oldest);
  const uint64_t oldestTs = timeOf(oldest);
  if (oldestValid && oldestTs == ts) return found(oldest, oldest, false);
  if (readable == 1) {
    if (rules.singleLatest && allowLatest && oldestTs < ts) return found(oldest, 0, true);
    return -1;
  }
  if (!valid(newest)) return -1;
  const uint64_t newestTs = timeOf(newest);
  if (newestTs == ts) return found(newest, newest, false);
  if (!oldestValid || oldestTs > ts) return -1;
  if (newestTs < ts) return allowLatest ? found(newest, 0, true) : -1;
  if (newest - oldest < 2) return found(oldest, newest, false);
  uint64_t lo = oldest, hi = newest;
  while (hi - lo > 1) {
    const uint64_t mid = (lo + hi) / 2;
    if (!valid(mid)) return -1;
    const uint64_t midTs = timeOf(mid);
    if (midTs == ts) return found(mid, mid, false);
    if (midTs < ts) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return found(lo, hi, false);
}

}  // namespace service_history
