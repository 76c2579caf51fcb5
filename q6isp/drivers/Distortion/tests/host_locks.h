// The host kernel's record of mutexes in the distortion drivers' tests: each mutex handed out is
// a new handle, and every lock and unlock of it is counted.
#pragma once

#include <cstdint>
#include <map>

namespace dist_test {

struct LockRecord {
  intptr_t lastAcquired = 0;
  std::map<intptr_t, int> taken;  ///< Locks of each handle so far.
  std::map<intptr_t, int> depth;  ///< Locks not yet unlocked.
};

LockRecord& Locks();

}  // namespace dist_test
