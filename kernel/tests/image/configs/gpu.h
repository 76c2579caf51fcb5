// The test image in a configuration like the graphics processor's: all in the upper space, contexts
// shared with the host.
#pragma once

#include "kernel/tests/image/configs/common.h"

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 32, "management"},
    {1, 8, "crashlog"},
    {6, 64, "gfx_msgs"},
    {7, 1024, "gfx_ints"},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_gpu",
    .uuid = ktest::kUuid,
    .expects_boot_arguments = true,
    .mmu = {.selection = kernel::TtbrSelection::kUpper,
            .address_bits = 39,
            .table_count = 2,
            .heap_tables = true,
            .shares_contexts = true},
    .stacks = {.initial = 0x4000},
    .heap = {.size = 0x80000},
    .endpoints = {.table = ktest::kEndpoints, .message_log_entries = 128},
    .platform = ktest::kPlatform,
};
