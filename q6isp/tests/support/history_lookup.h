// The camera services' look-up of a time stamp in a history (CHistoryRing's rules), shared by the
// motion and lens services' doubles. With W entries written and n = min(count, window) readable,
// oldest = W - n and newest = W - 1:
//   - an empty history fails; ts 0 stands for now and gives the newest;
//   - an exact match at either end gives lower = upper = it;
//   - a single readable entry of another time fails, except where `singleLatest` lets a newer ts
//     with the allow-latest flag take it (upper 0, the flag left set);
//   - a ts after the newest needs the flag and gives lower = newest, upper 0, the flag set;
//   - a ts before the oldest fails; otherwise a bisection at 64-bit width brackets it.
// Where a history has a validity rule, it is tested at the oldest, the newest and each mid-point
// visited, and an invalid one fails the look-up.
#pragma once

#include <cstdint>

#include "q6isp/service/CHistoryRing.h"

namespace service_history {

struct LookupRules {
  bool singleLatest;  ///< The lens move history's rule for a single entry.
};

/// 0 and the bracket, or -1 with lower and upper undefined. `timeOf(entry)` gives an entry's time
/// stamp and `valid(entry)` whether it may be used.
template <typename Entry, typename TimeOf, typename Valid>
int LookUp(const CHistoryRing<Entry>& ring, uint64_t ts, uint64_t& lower, uint64_t& upper,
           bool& allowLatest, LookupRules rules, TimeOf timeOf, Valid valid) {
  if (ring.Empty()) return -1;
  const uint64_t newest = ring.WriteCount() - 1;
  const uint64_t oldest = ring.Oldest();
  const auto found = [&](uint64_t low, uint64_t high, bool latest) {
    lower = low;
    upper = high;
    allowLatest = latest;
    return 0;
  };
  if (ts == 0) return found(newest, newest, false);
  const Entry& first = ring.At(oldest);
  if (valid(first) && timeOf(first) == ts) return found(oldest, oldest, false);
  if (ring.Readable() == 1) {
    if (rules.singleLatest && allowLatest && timeOf(first) < ts) return found(oldest, 0, true);
    return -1;
  }
  const Entry& last = ring.At(newest);
  if (!valid(last)) return -1;
  if (timeOf(last) == ts) return found(newest, newest, false);
  if (!valid(first) || timeOf(first) > ts) return -1;
  if (timeOf(last) < ts) return allowLatest ? found(newest, 0, true) : -1;
  uint64_t lo = oldest, hi = newest;
  while (hi - lo > 1) {
    const uint64_t mid = (lo + hi) / 2;
    const Entry& entry = ring.At(mid);
    if (!valid(entry)) return -1;
    if (timeOf(entry) == ts) return found(mid, mid, false);
    if (timeOf(entry) < ts) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return found(lo, hi, false);
}

}  // namespace service_history
