/*
 * Sets up and edits the kernel's page tables. StartMmu has to run first: it fills the shared
 * __mmu_config with the table pool and the regions in which the other calls look up their pages.
 * The public calls that change something create a TableChange, which takes the heap lock where
 * needed, masks interrupts and forwards to the image's operations or, by default, to the direct
 * ones. Direct map, update and unmap all end in WriteDescriptors. A lookup reads the tables in
 * software, while a translation asks the processor.
 */
#include "kernel/arch/mmu.h"

#include <optional>

#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/descriptor.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/power_section.h"
#include "kernel/core/heap_internal.h"
#include "kernel/interrupts.h"

constinit kernel::arch::MmuState __mmu_config;

namespace kernel::arch {
namespace {

constexpr size_t kMaxAddressBits = 40;
constexpr size_t kTablesPerHeapBlock = 4;

/// Refills the pool, in images that allow it.
std::span<std::byte> _mrl_mmu_table_alloc(size_t tables_used) {
  const MmuConfig& config = kImageConfig.mmu;
  const size_t size = kTablesPerHeapBlock * config.page_size();
  void* block = config.heap_tables ? heap::AllocateAligned(config.page_size(), size) : nullptr;
  // Images without heap tables and an exhausted heap both end here; the last number in the message
  // tells them apart.
  if (block == nullptr) {
    MRL_abort("MMU out of tables: %zu,%zu,%u", size_t{config.table_count}, tables_used,
              config.heap_tables);
  }
  return {static_cast<std::byte*>(block), size};
}

Descriptor* _mrl_mmu_alloc_table() { return __mmu_config.pool.Allocate(); }

// Each region is asked about the whole range. Null means that neither holds it, which
// WriteDescriptors reports as MRL_ST_NOT_SUPPORTED and _mrl_mmu_lookup as kNone.
TranslationRegion* RegionOf(uint64_t page, uint64_t pages) {
  if (__mmu_config.lower.Contains(page, pages)) return &__mmu_config.lower;
  if (__mmu_config.upper.Contains(page, pages)) return &__mmu_config.upper;
  return nullptr;
}

void _mrl_mmu_region_init(Half half, Descriptor* root, unsigned address_bits) {
  (half == Half::kLower ? __mmu_config.lower : __mmu_config.upper) =
      TranslationRegion(__mmu_config.pool, root, half, kImageConfig.mmu.page_shift, address_bits);
}

void AddPrivateUpperSpace(unsigned address_bits) {
  Descriptor* root = _mrl_mmu_alloc_table();
  _mrl_mmu_region_init(Half::kUpper, root, address_bits);
  // The new root must have reached memory before the table walker can find it. TTBR1 is then set
  // before TCR enables the walks, or they could start from whatever the register held.
  hal::DataBarrier();
  hal::Write<hal::sysreg::kTtbr1>(__mmu_config.pool.PhysicalAddressOf(root));
  hal::Write<hal::sysreg::kTcr>(
      WithWalksEnabled(hal::Read<hal::sysreg::kTcr>(), Half::kUpper, address_bits));
  hal::InvalidateTlb();
}

void RefuseLoaderPrivateSpace() {
  const unsigned long long size = _mrl_patch_mmu_ttbr1_private_space_size.Read();
  const unsigned long long base = _mrl_patch_page_table_virt_base.Read();
  // Either value alone is tolerated; the system stops only when the loader supplied both a size
  // and a base.
  if (size != 0 && base != 0)
    MRL_abort("MMU private: s:%llx!=%llx b:%llx!=%llx", 0ULL, size, 0ULL, base);
}

// Without a physical page the region changes attributes only; with one it maps the range from
// there. Range and flags are both checked before Map, so a refused request leaves the tables as
// they were.
MRL_status WriteDescriptors(std::optional<uint64_t> physical_page, uint64_t page, uint64_t pages,
                            MapFlags flags) {
  CheckTableWriter();
  TranslationRegion* region = RegionOf(page, pages);
  if (region == nullptr) return MRL_ST_NOT_SUPPORTED;
  const std::optional<Descriptor> attributes = _mrl_mmu_attributes(flags);
  if (!attributes) return MRL_ST_BAD_ARGUMENT;
  region->Map(page, pages, physical_page, *attributes);
  return MRL_ST_OK;
}

MRL_status _mrl_mmu_map(uint64_t physical_page, uint64_t page, uint64_t pages, MapFlags flags) {
  return WriteDescriptors(physical_page, page, pages, flags);
}

MRL_status UpdateAttributes(uint64_t page, uint64_t pages, MapFlags flags) {
  return WriteDescriptors(std::nullopt, page, pages, flags);
}

MRL_status _mrl_mmu_unmap(uint64_t page, uint64_t pages) {
  return UpdateAttributes(page, pages, map::kNone);
}

// Descriptors are not touched: changing one attribute field in MAIR changes the memory type of all
// transient mappings together. The TLB may still hold the old type, so it is invalidated once the
// barrier has made the new value effective.
void SetTransientAttribute(bool on) {
  const uint64_t attributes = hal::Read<hal::sysreg::kMair>();
  hal::Write<hal::sysreg::kMair>(
      kTransientAttribute.with(attributes, on ? kAttributeWriteBack : kAttributeDevice));
  hal::InstructionBarrier();
  hal::InvalidateTlb();
}

/// The scope in which the tables are changed. A change may need a table from the heap, and with
/// IRQs masked nobody could wait for the heap's lock, so that is taken first.
class TableChange {
 public:
  TableChange() : heap_lock_(LockHeapIfNeeded()) {}

  // The choice falls at each call. A gate supplied by the image takes precedence over the direct
  // operations.
  const MmuOperations* operator->() const {
    const MmuOperations* chosen = kImageConfig.mmu.operations;
    return chosen != nullptr ? chosen : &kDirectMmuOperations;
  }

 private:
  static std::optional<LockGuard> LockHeapIfNeeded() {
    // A caller that already runs with interrupts masked could not wait for the lock, so it
    // proceeds without it.
    if (!kImageConfig.mmu.heap_tables || !MRL_are_interrupts_enabled()) return std::nullopt;
    return std::optional<LockGuard>(std::in_place, heap::lock);
  }

  // The order of these two members matters. Construction follows it, so the lock is taken while
  // interrupts are still enabled; destruction reverses it, so they are unmasked before the lock is
  // released.
  std::optional<LockGuard> heap_lock_;
  InterruptsMasked masked_;
};

}  // namespace

void StartMmu() {
  const std::span<std::byte> tables = kImageStorage.page_tables;
  __mmu_config.pool = TablePool(tables, hal::BusAddressOf(tables.data())->value(),
                                MRL_mmu_get_page_size(), _mrl_mmu_table_alloc);

  const auto selection =
      static_cast<TtbrSelection>(_mrl_power_section._mrl_crt_mmu_ttbr_select_bitmap);
  const size_t kernel_bits = _mrl_power_section._mrl_crt_mmu_addr_space_size_log2;
  const Half half = selection == TtbrSelection::kUpper ? Half::kUpper : Half::kLower;
  const base::Field size_field =
      half == Half::kUpper ? hal::tcr::kSizeOffset1 : hal::tcr::kSizeOffset0;
  const size_t size_offset = size_field.in(hal::Read<hal::sysreg::kTcr>());
  // TCR holds the size as an offset from 64: an offset of 28 means a space of 36 bits. An offset
  // of 0 is refused below.
  const size_t image_space_bits = 64 - size_offset;
  const bool known_selection =
      selection >= TtbrSelection::kLower && selection <= TtbrSelection::kBoth;
  if (!known_selection || size_offset == 0 || kernel_bits > kMaxAddressBits) {
    MRL_abort("MMU addr size 0=%zu 1=%zu", image_space_bits, kernel_bits);
  }

  // The boot tables stay in use as the root, because this code is already running through them.
  // Only the private upper space gets a fresh root from the pool.
  _mrl_mmu_region_init(half, reinterpret_cast<Descriptor*>(kImageStorage.boot_tables.data()),
                       image_space_bits);
  if (selection == TtbrSelection::kUpper) RefuseLoaderPrivateSpace();
  if (selection == TtbrSelection::kBoth) AddPrivateUpperSpace(kernel_bits);
}

// The upper region wins whenever it has pages, so images that select the upper half or both get
// the upper one, and images that select the lower half get the lower.
const TranslationRegion& MappingRegion() {
  return __mmu_config.upper.pages() != 0 ? __mmu_config.upper : __mmu_config.lower;
}

}  // namespace kernel::arch

using kernel::MapFlags;
using kernel::arch::TableChange;

// An image that sets no writes_permitted has no gate, and any caller passes.
void kernel::CheckTableWriter() {
  const auto permitted = kImageConfig.mmu.writes_permitted;
  if (permitted != nullptr && !permitted()) MRL_abort("MMU !write outside the gate");
}

constinit const kernel::MmuOperations kernel::kDirectMmuOperations{
    .map = arch::_mrl_mmu_map,
    .update = arch::UpdateAttributes,
    .unmap = arch::_mrl_mmu_unmap,
    .enable_transients = arch::SetTransientAttribute,
};

MRL_status MRL_mmu_map(uint64_t physical_page, uint64_t virtual_page, uint64_t pages,
                       MapFlags flags) {
  // A descriptor holds the physical address's bits below 48: a page above would map another.
  const unsigned physical_bits =
      kernel::arch::descriptor::kAddress.shift + kernel::arch::descriptor::kAddress.width;
  const uint64_t physical_pages = uint64_t{1}
                                  << (physical_bits - kernel::kImageConfig.mmu.page_shift);
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow. With 16 KiB pages there are 2^34 physical pages: starting at the last one, a count
  // of 2 exceeds the 1 that is left and is refused.
  if (physical_page >= physical_pages || pages > physical_pages - physical_page)
    return MRL_ST_BAD_ARGUMENT;
  // The temporary lives until the end of the full expression, so the lock and the mask cover the
  // whole operation.
  return TableChange()->map(physical_page, virtual_page, pages, flags);
}

MRL_status MRL_mmu_unmap(uint64_t virtual_page, uint64_t pages) {
  return TableChange()->unmap(virtual_page, pages);
}

MRL_status _mrl_mmu_update_mapping(uint64_t virtual_page, uint64_t pages, MapFlags flags) {
  return TableChange()->update(virtual_page, pages, flags);
}

void MRL_mmu_transients_enable(bool on) { TableChange()->enable_transients(on); }

MapFlags _mrl_mmu_lookup(uint64_t virtual_page, hal::BusAddress* physical) {
  kernel::InterruptsMasked masked;
  const kernel::arch::TranslationRegion* region = kernel::arch::RegionOf(virtual_page, 1);
  // `physical` keeps its old value in this case.
  if (region == nullptr) return kernel::map::kNone;
  const auto leaf = region->Lookup(virtual_page);
  if (physical != nullptr) *physical = hal::BusAddress(leaf.page_address);
  // The shift of the leaf sits above the flag bits: a 16 KiB page, with shift 14, adds 0xE0000.
  return kernel::arch::FlagsOf(leaf.entry) | leaf.shift << kernel::map::kLevelShiftPosition;
}

hal::BusAddress _mrl_mmu_translate(uint64_t virtual_page) {
  return hal::Translate(MRL_mmu_ptr_for_page(virtual_page)).value_or(kernel::kNoTranslation);
}
