// The host's set-up of the shared region: it names the region, and the image starts its services
// on it as their switches allow.
#pragma once

#include <cstdint>

namespace k4417pmp {

struct SetUpAnswer {
  uint64_t word;
  /// False when the region could not be registered: nothing was started, the answer names no
  /// page, and a later set-up may try again.
  bool ready;
};

/// A second set-up is answered again and restarts nothing.
SetUpAnswer SetUp(uint64_t request);

}  // namespace k4417pmp
