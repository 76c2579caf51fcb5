// The test image with the two policies of a guarded processor: its tables change only through a
// gate, and the host has mapped every buffer already.
#pragma once

#include "kernel/arch/mmu.h"
#include "kernel/tests/image/configs/common.h"

/// For the host to read: how many mappings have passed the gate.
extern "C" {
[[gnu::used]] inline constinit uint32_t ktest_gate_mappings = 0;
}

namespace ktest {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 32, "management"},
    {1, 8, "crashlog"},
    {6, 64, "gfx_msgs"},
};

/// Stands for the mappings that the host has made.
inline constexpr kernel::StaticMapping kHostMappings[] = {
    {0xFFFFFF88'00000000, 0x8'00000000, 0xFFFFFF88'04000000, kernel::map::kData},
};

inline constexpr kernel::MmuOperations kGate{
    .map =
        [](uint64_t physical_page, uint64_t page, uint64_t pages, kernel::MapFlags flags) {
          ++ktest_gate_mappings;
          return kernel::kDirectMmuOperations.map(physical_page, page, pages, flags);
        },
    .update = [](uint64_t, uint64_t, kernel::MapFlags) { return MRL_ST_NOT_SUPPORTED; },
    .unmap = [](uint64_t, uint64_t) { return MRL_ST_NOT_SUPPORTED; },
    .enable_transients = [](bool) {},
};

}  // namespace ktest

inline constexpr kernel::ImageConfig kKernelConfig{
    .main = ktest::Main,
    .client_version = "ktest_host_mapped",
    .uuid = ktest::kUuid,
    .mmu = {.selection = kernel::TtbrSelection::kUpper,
            .address_bits = 39,
            .static_mappings = ktest::kHostMappings,
            .operations = &ktest::kGate},
    .cookies = {.remote_memory = kernel::RemoteMemory::kHostMapped},
    .endpoints = {.table = ktest::kEndpoints},
    .platform = ktest::kPlatform,
};
