// The proximity service's analytics: counters and distribution samples, sent as commands to the
// service's own extension chain.
#pragma once

#include <cstdint>

#include "zizov/wire/status.h"

struct SPUServiceDescriptor;

namespace proximity {

namespace analytics_key {
inline constexpr uint32_t kHostRestart = 20, kExpiredNear = 21, kExpiredFar = 22,
                          kRestartBlocked = 23, kPocketSignal = 24, kTimeToTrigger = 25,
                          kDetectionValue = 26, kThirdRate = 27, kFirstSamples = 28;
}

class BrevantStatistics {
 public:
  void Attach(SPUServiceDescriptor* service) { service_ = service; }
  void Increment(uint32_t key);
  /// Sent as value x 65,536.
  void Distribution(uint32_t key, float value);
  [[nodiscard]] spu::Status Flush();

 private:
  SPUServiceDescriptor* service_ = nullptr;
};

}  // namespace proximity
