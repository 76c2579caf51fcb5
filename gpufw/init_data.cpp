// The init data of gpufw_a: the init word on "gfx_msgs", the block it names, the region list of
// host memory to map, the main register block, and the settings copied out of the records.
//
// Every failure here stops the system: the firmware cannot run without what the host hands over.
#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/mmu.h"
#include "gpufw/settings.h"
#include "gpufw/wire/messages.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/mc.h"
#include "kernel/core/vm.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace gpufw {

constinit HostRecords orvHost;

namespace {

constexpr kernel::MapFlags kCacheable = 0x11B, kUncached = 0x41B;
constexpr uint32_t kPageShift = 14;

/// A block of host memory, mapped and owned while the object lives.
class MappedHostBlock {
 public:
  MappedHostBlock(uint64_t physical, uint64_t size) {
    status_ = MRL_mc_register_remote(hal::BusAddress(physical), size, &address_, &cookie_,
                                     kernel::mc::kDefault);
    if (status_ == MRL_ST_OK) status_ = MRL_mc_assume(cookie_);
    if (status_ == MRL_ST_OK) bytes_ = _mrl_mc_bytes(cookie_);
  }
  ~MappedHostBlock() {
    if (cookie_ == mrl_mc_handle::kNone) return;
    MRL_mc_release(cookie_, false);
    MRL_mc_unregister(cookie_);
  }
  MappedHostBlock(const MappedHostBlock&) = delete;
  MappedHostBlock& operator=(const MappedHostBlock&) = delete;

  MRL_status status() const { return status_; }
  std::span<const std::byte> bytes() const { return bytes_; }

 private:
  MRL_status status_ = MRL_ST_OK;
  hal::Address address_;
  mrl_mc_handle cookie_ = mrl_mc_handle::kNone;
  std::span<std::byte> bytes_;
};

uint64_t ReceiveInitWord() {
  uint64_t word = 0;
  const MRL_status status =
      MRL_mbi_endpoint_receive_msg(wire::kMessagesEndpoint, &word, MRL_WAIT_FOREVER);
  if (status != MRL_ST_OK || (word & wire::gfx_msgs::kTypeMask) != wire::gfx_msgs::kInit)
    MRL_abort("Unable to grab init data from host");
  return wire::kAddress.in(word);
}

/// The image's own pages: the null guard below it and its up to 16 MiB.
bool OverlapsImage(uint64_t first_page, uint64_t pages) {
  const uint64_t base = kernel::kImageConfig.mmu.virtual_base();
  const uint64_t own_first = (base - kernel::wire::kImageOffset) >> kPageShift;
  const uint64_t own_end = (base + kernel::wire::kImageOffset) >> kPageShift;
  return first_page < own_end && first_page + pages > own_first;
}

MRL_status WriteTranslation(uint64_t page, uint64_t pages, uint64_t physical, bool cacheable) {
  if (pages == 0 || OverlapsImage(page, pages) || _mrl_vm_region_for_range(page, pages))
    return MRL_ST_NOT_SUPPORTED;
  kernel::InterruptsMasked masked;
  return MRL_mmu_map(physical >> kPageShift, page, pages, cacheable ? kCacheable : kUncached);
}

void MapRegionList(uint64_t physical, uint32_t rows) {
  MappedHostBlock list(physical, wire::kRegionListSize);
  if (list.status() != MRL_ST_OK)
    MRL_abort("Unable to register init mem desc at PA_%llX size:%u, status:0x%X",
              static_cast<unsigned long long>(physical),
              static_cast<unsigned>(wire::kRegionListSize), list.status());
  if (rows > wire::kMaxRegionRows)
    MRL_abort("Unable to map VA_%lX to PA_%llX num_pages:%u $:%u, status:0x%X", 0UL,
              static_cast<unsigned long long>(physical), rows, 0u, MRL_ST_BAD_ARGUMENT);
  for (uint32_t i = 0; i < rows; ++i) {
    const auto row =
        *base::Load<wire::GfxInitRegion>(list.bytes(), i * sizeof(wire::GfxInitRegion));
    orvMapRegion(row.virtual_address, row.pages,
                 uint64_t{row.physical_units} * wire::GfxInitRegion::kPhysicalUnit,
                 wire::GfxInitRegion::kCacheable.in(row.flags));
  }
}

void MapMainRegisters() {
  const wire::GfxWindowRow& row = orvHost.config->windows[wire::kMainWindow];
  WindowRow& own = orvWindows.rows[wire::kMainWindow];
  own.physical = row.physical;
  own.size = row.size;
  own.base = MRL_vm_map_device(hal::BusAddress(own.physical), own.size);
  if (!own.base)
    MRL_abort("GFX: main registers at PA_%llX not mapped",
              static_cast<unsigned long long>(own.physical));
}

}  // namespace

/// Steps 8 and 9, shared with the guarded images: finds the records that the header names.
void orvInitRecordsFind() {
  orvHost.root = HostRecord<wire::GfxRootRecord>(orvHost.init.root);
  orvHost.control = HostRecord<wire::GfxControlRecord>(orvHost.init.control);
  orvHost.map_ring = HostRecord<wire::GfxMapRing>(orvHost.init.map_ring);
  if (orvHost.root != nullptr)
    orvHost.config = HostRecord<wire::GfxConfigRecord>(orvHost.root->configuration);
  if (orvHost.root == nullptr || orvHost.control == nullptr || orvHost.map_ring == nullptr ||
      orvHost.config == nullptr)
    MRL_abort("GFX: init data names unmapped records");
}

void orvInitDataReceive() {
  const uint64_t address = ReceiveInitWord();
  {
    MappedHostBlock block(address, wire::kInitDataSize);
    if (block.status() != MRL_ST_OK)
      MRL_abort("Unable to register init data at PA_%llX size:%u, status:0x%X",
                static_cast<unsigned long long>(address),
                static_cast<unsigned>(wire::kInitDataSize), block.status());
    orvHost.init = *base::Load<wire::GfxInitData>(block.bytes());
    if (orvHost.init.host_mapped != 0)
      MRL_abort(
          "Host-mapped FW allocations are enabled, but FW only supports disabled "
          "(init_data_addr=0x%llx)!",
          static_cast<unsigned long long>(address));
  }
  MapRegionList(orvHost.init.region_list, orvHost.init.region_count);
  orvInitRecordsFind();
  MapMainRegisters();
  orvSettingsLoad(*orvHost.config, *orvHost.control);
}

void orvMapRegion(uint64_t virtual_address, uint32_t pages, uint64_t physical, bool cacheable) {
  const uint64_t page = virtual_address >> kPageShift;
  const MRL_status status = WriteTranslation(page, pages, physical, cacheable);
  if (status != MRL_ST_OK)
    MRL_abort("Unable to map VA_%lX to PA_%llX num_pages:%u $:%u, status:0x%X",
              static_cast<unsigned long>(virtual_address),
              static_cast<unsigned long long>(physical), pages, unsigned{cacheable}, status);
  if (cacheable && __arm_cache_info.has_data_cache) {
    MRL_dcache_invalidate(hal::Address(page << kPageShift), uint64_t{pages} << kPageShift);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
}

}  // namespace gpufw
