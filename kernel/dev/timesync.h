// Keeps kernel time continuous, and the next timer call armed, across low-power states.
#pragma once

#include <optional>

#include "base/time.h"
#include "kernel/dev/device.h"
#include "kernel/dev/platform_config.h"
#include "kernel/power_state.h"

namespace kernel {

class TimeSync final : public mrl_device {
 public:
  constexpr TimeSync() = default;

  /// Board data, given before the init.
  void SetConfig(const mrl_timesync_config& config) { config_ = config; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  MRL_status Init();
  void Sleep();
  MRL_status Wake(PowerState state);
  base::Micros TimeAfterSleep(PowerState state);
  void RecordOffset();

  mrl_timesync_config config_;
  base::Micros time_at_sleep_{};
  /// Kernel time less source time when they were last compared. It wraps when the source is ahead.
  base::Micros offset_from_source_{};
  std::optional<base::Micros> next_deadline_;
};

}  // namespace kernel

extern constinit kernel::TimeSync MRL_dev_timesync_0;
