// The kernel's configuration in the neural-engine image: the CONFIG of its `kernel_image()`.
#pragma once

#include "vrn/marlo/kernel_config.h"

inline constexpr mrl_mbi_endpoint_config MRL_platform_mbi_config[] = {
    {0, 8, "management"},  {31, 8, "rtp_crashlog"}, {2, 8, "syslog"},
    {4, 8, "ioreporting"}, {6, 8, "utestApp"},
};

inline constexpr kernel::ImageConfig kKernelConfig = [] {
  auto config = vrn::marlo::FrameworkKernelConfig(MRL_platform_mbi_config);
  config.client_version = "ombrelfw";
  config.heap.size = 4096;  // Enough until the rest of the RAM is wired.
  return config;
}();
