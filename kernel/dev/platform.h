// The platform device: it owns the co-processor's wrapper, brings up the kernel's own devices and
// the mailbox endpoints at boot, and takes them through sleep and wake.
#pragma once

#include "kernel/abort.h"
#include "kernel/dev/device.h"
#include "kernel/dev/platform_config.h"
#include "kernel/power_state.h"

namespace kernel {

class Platform final : public mrl_device {
 public:
  constexpr Platform() = default;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init(const mrl_platform_config& config);
  MRL_status MapWindows(const mrl_platform_config& config, const mrl_register_range& wrapper);

  mrl_register_window peripherals_;
};

}  // namespace kernel

extern constinit kernel::Platform MRL_dev_platform;
/// The co-processor wrapper's device. Its window, given before its start with
/// `MRL_dev_configure_mmio` or else by the image's configuration, is that of the devices in it.
inline constexpr mrl_device* MRL_DEV_OBKWRAP = &MRL_dev_platform;
inline constexpr mrl_device* MRL_DEV_WRAPPER = MRL_DEV_OBKWRAP;

/// Puts the wrapper's devices to sleep for `state`, and wakes them from it.
void MRL_platform_hibernate(kernel::PowerState state);
void MRL_platform_resume(kernel::PowerState state);

/// The end of every fatal path: records `code` and parks the processor for good.
[[noreturn]] void _mrl_platform_halt(kernel::HaltCode code);
/// The code given to `_mrl_platform_halt`, 0 before. For a debugger.
extern "C" kernel::HaltCode _mrl_platform_halt_code;
