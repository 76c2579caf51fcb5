// The kernel's configuration of the sensor hub: 4 KiB pages, a private upper space, and the mailbox
// endpoints of the host's drivers.
#pragma once

#include "base/units.h"
#include "kernel/image_config.h"
#include "zizov/wire/board.h"
#include "zizov/wire/image_interface.h"

namespace aopfw {

// Gathers what the kernel is told about this image as compile-time constants. kImageConfig ties
// the entry point, kLayout and kUuid to the wire tables, and config.h passes it on as
// kKernelConfig.
void Main();

// The rows ascend, do not overlap and leave 16 MiB between neighbours: the heap row ends at
// 0xFFFFFFFFE4000000 and the next begins at 0xFFFFFFFFE5000000. All must stay in the upper space,
// which with 30 address bits starts at 0xFFFFFFFFC0000000.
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

// A page shift of 12 gives 4096-byte pages, and Map in main.cpp has that size written into its
// masks, so the two must change together.
inline constexpr kernel::ImageConfig kImageConfig{
    .main = aopfw::Main,
    .client_version = "aopfw",
    .uuid = aopfw::kUuid,
    .identification_header = true,
    .within_runtime_size = true,
    .patch_tags = spu::wire::kPatchTags,
    .mmu = {.page_shift = 12,
            .selection = kernel::TtbrSelection::kBoth,
            .address_bits = 30,
            .table_count = 13,
            .boot_map_size = 2 * base::kMiB,
            .layout = aopfw::kLayout},
    .stacks = {.initial = 0x2000, .extra = 0x1800},
    .heap = {.size = 0x2C000},
    .cookies = {.count = 64},
    .endpoints = {.table = spu::wire::kEndpoints},
    .statistics = {.time_channels = true},
    .platform = {.wrapper = {hal::BusAddress(spu::board::kWrapperBase), 0x64000},
                 .cpu_control = hal::BusAddress(spu::board::kCpuControlBase)},
};

}  // namespace aopfw
