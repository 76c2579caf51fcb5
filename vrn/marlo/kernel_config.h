// What the kernel's configuration has in common in the framework images.
//
// In their address space the image lies at 16 MiB. The host's window, the RAM behind the image and
// the peers' registers lie at their bus addresses, and the kernel's regions fill the gaps.
#pragma once

#include "kernel/image_config.h"
#include "vrn/marlo/crash_report.h"
#include "vrn/marlo/data_init.h"
#include "vrn/marlo/startup.h"
#include "vrn/marlo/wire/board_map.h"

namespace vrn::marlo {

inline constexpr kernel::VmLayoutRow kVmLayout[] = {
    {kernel::VmRegion::kGeneral, 0xA000'0000, 0xA400'0000},
    {kernel::VmRegion::kDevices, 0xA400'0000, 0xAC00'0000},
    {kernel::VmRegion::kHeap, 0xAC00'0000, 0xB000'0000},
    {kernel::VmRegion::kRemote, 0xB800'0000, wire::kPeerWindowBase},
};

inline constexpr kernel::StaticMapping kPeerWindow[] = {{
    .virtual_start = wire::kPeerWindowBase,
    .physical_start = wire::kPeerWindowBase,
    .virtual_end = wire::kPeerWindowBase + wire::kPeerWindowSize,
    .flags = kernel::map::kDevice,
}};

/// The wrapper's and the core's windows are the platform's to give, at its start.
constexpr kernel::ImageConfig FrameworkKernelConfig(
    std::span<const mrl_mbi_endpoint_config> endpoints) {
  kernel::ImageConfig config{.main = Main};
  config.mmu = {
      .table_count = 16, .heap_tables = true, .layout = kVmLayout, .static_mappings = kPeerWindow};
  config.stacks.initial = 0x4000;
  config.quantum = base::Milliseconds(10);
  config.endpoints.table = endpoints;
  config.endpoints.crashlog = {._mrl_crashlog_is_local = true,
                               ._mrl_crashlog_requested_size = 4096};
  config.hooks.clear_zerofill = MRL_platform_clear_zerofill;
  config.hooks.copy_init_data = arm_copy_init_data;
  config.hooks.crashlog_complete = MRL_platform_crashlog_complete;
  return config;
}

}  // namespace vrn::marlo
