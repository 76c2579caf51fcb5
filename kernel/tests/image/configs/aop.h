// The test image in a configuration like the sensor hub's: 4 KiB pages, a private upper space, a
// header.
#pragma once

#include "kernel/tests/image/configs/common.h"

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 8, "management"},
    {1, 8, "crashlog"},
    {2, 64, "syslog"},
    {4, 8, "ioreporting"},
    {6, 8, "misc"},
    {7, 8, "accel"},
    {8, 8, "gyro"},
    {9, 8, "compass"},
    {10, 8, "pressure"},
    {11, 8, "aggregate1"},
    {12, 8, "tza"},
    {13, 8, "devmotion"},
    {14, 64, "aop-audio"},
    {15, 8, "profile"},
    {16, 8, "prox"},
    {17, 8, "als"},
    {18, 8, "aop-voicetrigger"},
    {19, 8, "aggregate2"},
    {20, 8, "log"},
    {21, 8, "ttw"},
    {22, 8, "zerith"},
    {23, 8, "devmotion6"},
    {24, 8, "spare"},
    {25, 8, "zerith-supervisor"},
};

/// The sensor hub's own settings, in its order: the kernel only carries them.
inline constexpr kernel::PatchTag kPatchTags[] = {
    kernel::Patch<uint32_t>{"ri2c"},    kernel::Patch<uint32_t>{"poLP"},
    kernel::Patch<uint64_t>{"EC0p"},    kernel::Patch<uint8_t>{"nCal", 1},
    kernel::Patch<uint32_t>{"aclH"},    kernel::Patch<uint8_t>{"dJUD"},
    kernel::Patch<uint32_t>{"napE", 1}, kernel::Patch<uint32_t>{"bbOn"},
    kernel::Patch<uint32_t>{"aALT"},    kernel::Patch<uint32_t>{"k2LP"},
    kernel::Patch<uint32_t>{"k2PI"},    kernel::Patch<uint32_t>{"bFST"},
    kernel::Patch<uint32_t>{"kIOD"},    kernel::Patch<uint32_t>{"pETr"},
    kernel::Patch<uint32_t>{"disZ"},    kernel::Patch<uint8_t>{"pBSP"},
    kernel::Patch<uint32_t>{"t8qw"},    kernel::Patch<uint32_t>{"si2c"},
    kernel::Patch<uint32_t>{"ltup"},    kernel::Patch<uint32_t>{"AOPt"},
    kernel::Patch<uint32_t>{"adbg"},
};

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
    .patch_tags = ktest::kPatchTags,
    .mmu = {.page_shift = 12,
            .selection = kernel::TtbrSelection::kBoth,
            .address_bits = 30,
            .table_count = 12,
            .layout = ktest::kLayout},
    .stacks = {.extra = 0x1800},
    .heap = {.size = 0x2AE00},
    .endpoints = {.table = ktest::kEndpoints},
    .statistics = {.time_channels = true},
    .platform = ktest::kPlatform,
};
