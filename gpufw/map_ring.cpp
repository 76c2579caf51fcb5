// The host's later map and unmap requests, and the optional register windows.
#include "gpufw/access.h"
#include "gpufw/mmu.h"
#include "gpufw/variant.h"
#include "kernel/abort.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/vm.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

constexpr uint32_t kPageShift = 14;

/// Rows 6, 7, 5, 8, 9, 10, 11, 2 and 12 are mapped when the host names them, in this order.
constexpr uint32_t kOptionalWindows[] = {6, 7, 5, 8, 9, 10, 11, 2, 12};

void Unmap(uint64_t virtual_address, uint32_t pages) {
  const uint64_t page = virtual_address >> kPageShift;
  MRL_status status;
  {
    kernel::InterruptsMasked masked;
    status = MRL_mmu_unmap(page, pages);
  }
  if (status != MRL_ST_OK)
    MRL_abort("Unable to unmap VA_%lX num_pages:%u, status:0x%X",
              static_cast<unsigned long>(virtual_address), pages, status);
}

void ServeRow(const wire::GfxInitRegion& row) {
  if (wire::GfxInitRegion::kMap.in(row.flags)) {
    orvMapRegion(row.virtual_address, row.pages,
                 uint64_t{row.physical_units} * wire::GfxInitRegion::kPhysicalUnit,
                 wire::GfxInitRegion::kCacheable.in(row.flags));
  } else {
    Unmap(row.virtual_address, row.pages);
  }
}

void MapWindow(uint32_t index) {
  wire::GfxWindowRow& row = orvHost.config->windows[index];
  const uint64_t physical = row.physical;
  const uint32_t size = row.size;
  const hal::Address base = MRL_vm_map_device(hal::BusAddress(physical), size);
  if (!base)
    MRL_abort("GFX: register window %u at PA_%llX not mapped", index,
              static_cast<unsigned long long>(physical));
  row.virtual_address = base.value();
  orvWindows.rows[index] = {.physical = physical, .base = base, .size = size};
}

}  // namespace

void orvForEachMapRow(void (*serve)(const wire::GfxInitRegion& row)) {
  const wire::GfxMapRing& ring = *orvHost.map_ring;
  auto* indices = HostRecord<wire::GfxRingIndices>(ring.indices);
  if (indices == nullptr) return;
  uint32_t read = wire::RingIndex(base::ReadOnce(indices->read));
  const uint32_t count = wire::RingCount(base::ReadOnce(indices->write), read);
  // Served at every wake of the background thread, and nearly always empty.
  if (count == 0) return;
  const auto rows = HostBytes(ring.rows, wire::kRingEntries * sizeof(wire::GfxInitRegion));
  if (!rows) return;
  for (uint32_t i = 0; i < count; ++i) {
    serve(*base::Load<wire::GfxInitRegion>(*rows, read * sizeof(wire::GfxInitRegion)));
    read = wire::RingNext(read);
  }
  // The host sees the index move once, after the whole batch.
  base::WriteOnce(indices->read, read);
}

void orvServiceMapRing() {
  if (kVariant.guarded) return OrvSecureCacheFlush();
  orvForEachMapRow(ServeRow);
}

void orvMapRegisterWindows() {
  MapWindow(0);
  for (const uint32_t index : kOptionalWindows) {
    if (orvHost.config->windows[index].physical != 0) MapWindow(index);
  }
}

}  // namespace gpufw
