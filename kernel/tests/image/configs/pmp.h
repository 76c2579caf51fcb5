// The test image in a configuration like the power-management processor's: a trace endpoint, idle
// without a saved context.
#pragma once

#include "kernel/tests/image/configs/common.h"

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 32, "management"}, {1, 8, "crashlog"},     {2, 256, "syslog"},
    {3, 64, "ktrace"},     {4, 64, "ioreporting"}, {6, 32, "pmp"},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_pmp",
    .uuid = ktest::kUuid,
    .identification_header = true,
    .heap = {.size = 0x40000},
    .power = {.idle_latency = base::Micros(200), .light_idle = true},
    .quantum = base::Micros(10'000),
    .endpoints = {.table = ktest::kEndpoints, .message_log_entries = 16},
    .platform = ktest::kPlatform,
};
