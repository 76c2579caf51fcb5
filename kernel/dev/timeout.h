// Time-outs of mailbox calls, which may span several waits.
#pragma once

#include "base/time.h"
#include "kernel/dev/timebase.h"

inline constexpr base::Micros MRL_NO_WAIT{0};
inline constexpr base::Micros MRL_WAIT_FOREVER{0xFFFF'FFFF};

namespace kernel {

/// What is left of a time-out. Only a bounded one reads the clock.
class Timeout {
 public:
  explicit Timeout(base::Micros limit)
      : limit_(limit), start_(is_bounded() ? MRL_timebase_get_time() : base::Micros()) {}

  bool is_unlimited() const { return limit_ >= MRL_WAIT_FOREVER; }

  /// Zero once the time has run out. An unlimited time-out stays so.
  base::Micros remaining() const {
    if (!is_bounded()) return limit_;
    const base::Micros elapsed = MRL_timebase_get_time() - start_;
    return elapsed < limit_ ? limit_ - elapsed : MRL_NO_WAIT;
  }

 private:
  bool is_bounded() const { return limit_ != MRL_NO_WAIT && !is_unlimited(); }

  base::Micros limit_;
  base::Micros start_;
};

}  // namespace kernel
