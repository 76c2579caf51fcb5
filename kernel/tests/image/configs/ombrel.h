// The test image in a configuration like the neural engine's: two heap pools, a crash log without
// an endpoint.
#pragma once

#include "kernel/tests/image/configs/common.h"

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 8, "management"},  {31, 8, "rtp_crashlog"}, {2, 8, "syslog"},
    {4, 8, "ioreporting"}, {6, 8, "utestApp"},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_ombrel",
    .uuid = ktest::kUuid,
    .heap = {.size = 4096, .extra_size = 0x40000},
    .quantum = base::Micros(10'000),
    .endpoints = {.table = ktest::kEndpoints,
                  .crashlog = {._mrl_crashlog_is_local = true,
                               ._mrl_crashlog_requested_size = 4096}},
    .platform = ktest::kPlatform,
};
