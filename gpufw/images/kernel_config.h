// The kernel of the four GPU images: all in the upper half of a 39-bit space, the lower half
// switched between the host's GPU contexts, 16 KiB pages. The guarded images change their tables
// only through the guarded section and use the buffers that the host has mapped.
#pragma once

#include <array>

#include "gpufw/guarded/gate.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/wire/board.h"
#include "kernel/image_config.h"

namespace gpufw::image {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 32, "management"},
    {1, 8, "crashlog"},
    {6, 64, "gfx_msgs"},
    {7, 1024, "gfx_ints"},
};

inline constexpr mrl_platform_config kPlatform{
    .wrapper = {hal::BusAddress(wire::board::kWrapperBase), wire::board::kWrapperSize},
    .cpu_control = hal::BusAddress(wire::board::kCpuControlBase),
};

inline constexpr std::array<uint8_t, 16> kUuid{0x67, 0x70, 0x75, 0x66, 0x77, 0x00, 0x47, 0x46,
                                               0x58, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

/// Stands for the mappings that the host makes for a guarded image: all of its shared memory.
inline constexpr kernel::StaticMapping kHostMappings[] = {
    {wire::board::kHostMappedView, wire::board::kHostMemory,
     wire::board::kHostMappedView + wire::board::kHostMemorySize, kernel::map::kData},
    {wire::board::kMappedMain, wire::board::kMainRegisters,
     wire::board::kMappedMain + wire::board::kMainRegistersSize, kernel::map::kDevice},
    {wire::board::kMappedPower, wire::board::kPowerRegisters,
     wire::board::kMappedPower + wire::board::kPowerRegistersSize, kernel::map::kDevice},
    {wire::board::kMappedUnits, wire::board::kUnitRegisters,
     wire::board::kMappedUnits + wire::board::kUnitRegistersSize, kernel::map::kDevice},
    {wire::board::kMappedHealth, wire::board::kHealthRegisters,
     wire::board::kMappedHealth + wire::board::kHealthRegistersSize, kernel::map::kDevice},
};

constexpr kernel::ImageConfig Config(const char* version, bool guarded) {
  kernel::ImageConfig config{
      .main = gpufw::orvMain,
      .client_version = version,
      .uuid = kUuid,
      .expects_boot_arguments = true,
      .mmu = {.selection = kernel::TtbrSelection::kUpper,
              .address_bits = 39,
              .table_count = 8,
              .heap_tables = true,
              .shares_contexts = true},
      .stacks = {.initial = 0x4000},
      .heap = {.size = 0x80000},
      .endpoints = {.table = kEndpoints, .message_log_entries = 128},
      .platform = kPlatform,
  };
  config.hooks.set_minimum_power_state = gpufw::MRL_platform_set_minimum_power_state;
  if (guarded) {
    config.mmu.static_mappings = kHostMappings;
    config.mmu.operations = &gpufw::kJkgMmuOperations;
    config.mmu.writes_permitted = gpufw::_mrl_mmu_jkg_inside;
    config.patch_tags = gpufw::kJkgPatchTags;
    config.hooks.mmu_gate_configure = gpufw::_mrl_mmu_jkg_start;
    config.hooks.boot_mappings_protect = gpufw::JkgProtectBootMappings;
    config.cookies.remote_memory = kernel::RemoteMemory::kHostMapped;
  }
  return config;
}

}  // namespace gpufw::image
