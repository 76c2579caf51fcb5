// The PMU telemetry: the work loop "pmu_telemetry_work" on which every ADC window is processed,
// the host's subscriptions (type 4), the energy hub's two regulator kinds, and the channel table
// published in the shared region's telemetry area.
#pragma once

#include <cstdint>
#include <optional>

#include "k4417pmp/pmp/telemetry/subscriptions.h"
#include "kernel/core/workloop.h"

namespace k4417pmp {

/// A step of the host's set-up, when an ADC user's switch is on. `test_mode` goes to the drivers.
[[nodiscard]] MRL_status pmu_telemetry_setup(const pmu_telemetry_config& config, bool test_mode);
/// The answer to a type-4 request; none when there is no telemetry.
std::optional<uint64_t> pmu_telemetry_host_request(uint64_t request);
/// Null before the set-up.
const pmu_telemetry_config* TelemetryConfig();

/// Holds the subscription lock, the gate of "pmu_telemetry_work", for a scope.
class SubscriptionLock {
 public:
  SubscriptionLock();
  ~SubscriptionLock();
  SubscriptionLock(const SubscriptionLock&) = delete;
  SubscriptionLock& operator=(const SubscriptionLock&) = delete;
};

}  // namespace k4417pmp
