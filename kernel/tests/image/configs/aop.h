// The test image in a configuration like the sensor hub's: 4 KiB pages, a private upper space, a
// header, and the hub's endpoints and settings.
#pragma once

#include "kernel/tests/image/configs/common.h"
#include "zizov/wire/image_interface.h"

namespace ktest {

inline constexpr kernel::VmLayoutRow kLayout[] = {
    {kernel::VmRegion::kDevices, 0xFFFFFFFFC1000000, 0xFFFFFFFFE1000000},
    {kernel::VmRegion::kHeap, 0xFFFFFFFFE2000000, 0xFFFFFFFFE4000000},
    {kernel::VmRegion::kRemote, 0xFFFFFFFFE5000000, 0xFFFFFFFFEE000000},
    {kernel::VmRegion::kSpare, 0xFFFFFFFFEF000000, 0xFFFFFFFFF0000000},
    {kernel::VmRegion::kGeneral, 0xFFFFFFFFF1000000, 0xFFFFFFFFF2000000},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_aop",
    .uuid = ktest::kUuid,
    .identification_header = true,
    .patch_tags = spu::wire::kPatchTags,
    .mmu = {.page_shift = 12,
            .selection = kernel::TtbrSelection::kBoth,
            .address_bits = 30,
            .table_count = 12,
            .layout = ktest::kLayout},
    .stacks = {.extra = 0x1800},
    .heap = {.size = 0x2AE00},
    .endpoints = {.table = spu::wire::kEndpoints},
    .statistics = {.time_channels = true},
    .platform = ktest::kPlatform,
};
