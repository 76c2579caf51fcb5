// The test image in a configuration like the video encoder's: time slices, a heap that can slide, a
// local crash buffer.
#pragma once

#include "kernel/tests/image/configs/common.h"

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 8, "management"}, {1, 8, "crashlog"},    {31, 8, "rtp_crashlog"},
    {2, 8, "syslog"},     {4, 8, "ioreporting"}, {6, 8, "utestApp"},
};

inline constexpr kernel::PatchTag kPatchTags[] = {_mrl_patch_heap_slide};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_cendro",
    .uuid = ktest::kUuid,
    .patch_tags = ktest::kPatchTags,
    .heap = {.size = 0, .extra_size = 786'432},
    .quantum = base::Micros(10'000),
    .endpoints = {.table = ktest::kEndpoints,
                  .crashlog = {._mrl_crashlog_is_local = true,
                               ._mrl_crashlog_requested_size = 4096}},
    .platform = ktest::kPlatform,
};
