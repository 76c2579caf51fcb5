// The wrapper's configuration registers. Their enable is also the switch that the idle path throws
// around a wait for interrupt.
#pragma once

#include "kernel/dev/device.h"
#include "kernel/dev/platform_config.h"

inline constexpr mrl_dev_operation MRL_WRAPPER_SET_ENABLE = 20;       ///< (on)
inline constexpr mrl_dev_operation MRL_WRAPPER_SET_FIRST_VALUE = 21;  ///< (value)
inline constexpr mrl_dev_operation MRL_WRAPPER_NO_OPERATION = 22;
inline constexpr mrl_dev_operation MRL_WRAPPER_SET_SECOND_VALUE = 23;  ///< (value)

namespace kernel {

class WrapperConfiguration final : public mrl_device {
 public:
  constexpr WrapperConfiguration() = default;

  /// Board data, given before the init.
  void SetSettings(const mrl_wrapper_settings& settings) { settings_ = settings; }
  void SetEnable(bool on);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  void Apply();
  void Save();

  mrl_wrapper_settings settings_;
};

}  // namespace kernel

extern constinit kernel::WrapperConfiguration MRL_dev_obk_config;
