// The kernel as the power-management image has it.
#pragma once

#include "k4417pmp/main/settings.h"
#include "k4417pmp/wire/addresses.h"
#include "kernel/image_config.h"

namespace k4417pmp {

void Main();

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 32, "management"}, {1, 8, "crashlog"},     {2, 256, "syslog"},
    {3, 64, "ktrace"},     {4, 64, "ioreporting"}, {6, 32, "pmp"},
};

/// Synthetic.
inline constexpr std::array<uint8_t, 16> kUuid{0x6B, 0x44, 0x41, 0x37, 0x70, 0x6D, 0x70, 0x01,
                                               0x92, 0x15, 0x3C, 0x7E, 0x08, 0x5A, 0x61, 0xD4};

}  // namespace k4417pmp

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = k4417pmp::Main,
    .client_version = "k4417pmp",
    .uuid = k4417pmp::kUuid,
    .identification_header = true,
    .patch_tags = k4417pmp::kPatchTags,
    // The shared region, the host's rings and the hub's page are named in 4 KiB pages.
    .mmu = {.page_shift = 12, .table_count = 24},
    // With the sampler on, the trace ring alone takes 0xFC01 records of 32 bytes.
    .heap = {.size = 0x280000},
    .power = {.idle_latency = base::Micros(200), .light_idle = true},
    // The channels of the kernel, the battery and the energy hub, and the performance manager's
    // histograms, need more than the usual 16 KiB.
    .endpoints = {.table = k4417pmp::kEndpoints,
                  .message_log_entries = 16,
                  // The PMU drivers' lines end in the register address and run past 80 bytes.
                  .syslog = {.text_size = 128},
                  .report_buffer_size = 64 * 1024},
    .platform = {.wrapper = {hal::BusAddress(k4417pmp::wire::address::kWrapper), 0x64000},
                 .cpu_control = hal::BusAddress(k4417pmp::wire::address::kCpuControl)},
};
