// The kernel's configuration of the sensor hub: 4 KiB pages, a private upper space, and the mailbox
// endpoints of the host's drivers.
#pragma once

#include "base/units.h"
#include "kernel/image_config.h"
#include "zizov/wire/board.h"

namespace aopfw {

void Main();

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
    {24, 8, "devmotion10"},
    {25, 8, "zerith-supervisor"},
};

/// The hub's own settings, which the host's loader fills.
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

inline constexpr std::array<uint8_t, 16> kUuid{0x61, 0x6F, 0x70, 0x66, 0x77, 0x01, 0x42, 0x03,
                                               0x84, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x17};

}  // namespace aopfw

namespace aopfw {

inline constexpr kernel::ImageConfig kImageConfig{
    .main = aopfw::Main,
    .client_version = "aopfw",
    .uuid = aopfw::kUuid,
    .identification_header = true,
    .within_runtime_size = true,
    .patch_tags = aopfw::kPatchTags,
    .mmu = {.page_shift = 12,
            .selection = kernel::TtbrSelection::kBoth,
            .address_bits = 30,
            .table_count = 13,
            .boot_map_size = 2 * base::kMiB,
            .layout = aopfw::kLayout},
    .stacks = {.initial = 0x2000, .extra = 0x1800},
    .heap = {.size = 0x2C000},
    .cookies = {.count = 64},
    .endpoints = {.table = aopfw::kEndpoints},
    .statistics = {.time_channels = true},
    .platform = {.wrapper = {hal::BusAddress(spu::board::kWrapperBase), 0x64000},
                 .cpu_control = hal::BusAddress(spu::board::kCpuControlBase)},
};

}  // namespace aopfw
