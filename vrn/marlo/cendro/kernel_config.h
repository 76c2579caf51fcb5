// The kernel's configuration in the video-encoder image: the CONFIG of its `kernel_image()`.
#pragma once

#include "vrn/marlo/kernel_config.h"

inline constexpr mrl_mbi_endpoint_config MRL_platform_mbi_config[] = {
    {0, 8, "management"}, {1, 8, "crashlog"},    {31, 8, "rtp_crashlog"},
    {2, 8, "syslog"},     {4, 8, "ioreporting"}, {6, 8, "utestApp"},
};

/// For a debugger. Nothing is recorded until `trace_events` below names some.
inline constinit uint32_t _mrl_trace_list[1024] = {};

inline constexpr kernel::ImageConfig kKernelConfig = [] {
  auto config = vrn::marlo::FrameworkKernelConfig(MRL_platform_mbi_config);
  config.client_version = "cendro2";
  config.heap = {.size = 0, .extra_size = 786'432};
  config.statistics = {.trace_events = 0, .trace_list = _mrl_trace_list};
  return config;
}();
