// The host's page-protection layer as far as the firmware sees it: the context table and, for
// each context, the translation tables of its GPU address space (16 KiB pages, 39 address bits,
// three levels). Context 0 is the firmware's own lower space and maps nothing; the firmware
// switches back to it after every visit to another context, so its entry is always valid.
//
//   GpuContexts contexts(host, driver.context_table());
//   contexts.Map(7, 0x10'0000'0000, buffer.address, buffer.bytes.size());
#pragma once

#include <cstdint>
#include <map>

#include "rig/hosts/kernel/kernel_host.h"

namespace rig {

class GpuContexts {
 public:
  static constexpr uint64_t kPage = 16 << 10;

  /// `table` is the bus address of the context table that the image was given.
  GpuContexts(KernelHost& host, uint64_t table);

  /// Makes `size` bytes at `address` of `context`'s space reach the host memory at `bus_address`;
  /// all three are rounded out to whole pages.
  void Map(uint32_t context, uint64_t address, uint64_t bus_address, uint64_t size);

 private:
  /// The bus address of the top-level table of `context`, made valid on first use.
  uint64_t Root(uint32_t context);
  /// The table that entry `index` of `table` points to, made on first use.
  uint64_t Next(uint64_t table, uint64_t index);
  uint64_t NewTable();

  KernelHost& host_;
  uint64_t table_;
  std::map<uint32_t, uint64_t> roots_;
};

}  // namespace rig
