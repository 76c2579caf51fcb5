// The test image in a configuration that offers the host its own log, crash and trace buffers.
#pragma once

#include "kernel/tests/image/configs/common.h"

/// For the scenarios to read.
extern "C" [[gnu::used]] inline constinit uint32_t wake_gate_holds = 0;

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 8, "management"}, {1, 8, "crashlog"}, {2, 8, "syslog"}, {3, 64, "ktrace"}, {6, 8, "test"},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_own_buffers",
    .heap = {.size = 0x40000},
    .endpoints = {.table = ktest::kEndpoints,
                  .syslog = {.firmware_provides_buffer = true},
                  .crashlog = {._mrl_crashlog_is_local = true,
                               ._mrl_crashlog_requested_size = 4096}},
    .platform = ktest::kPlatform,
    .hooks = {.crashlog_wake_gate = [](bool hold) { wake_gate_holds += hold ? 1 : -1; }},
};
