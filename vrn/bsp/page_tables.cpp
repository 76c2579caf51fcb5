// A descriptor without access keeps its output address, so that wiring only has to change its
// attributes.
#include "vrn/bsp/page_tables.h"

#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "vrn/bsp/processor.h"
#include "vrn/core/heap_array.h"

using bsp::kPageSize;
using bsp::MapEntry;
using bsp::MemoryType;

namespace {

/// A 36-bit space of 16 KiB pages with cached walks, none through TTBR1; 40-bit physical addresses.
constexpr uint64_t kTranslationControl = 0x2'0F80'8F1C;

// The 14, 11 and 11 bits add up to 36. For 0x1'00FF'4321 the slot index is 128, the page index
// 1021 and the page offset 0x321.
constexpr base::Field kPageOffset{.shift = 0, .width = 14};
constexpr base::Field kPageIndex{.shift = 14, .width = 11};
constexpr base::Field kSlotOffset{.shift = 0, .width = 25};
constexpr base::Field kSlotIndex{.shift = 25, .width = 11};
constexpr uint64_t kSpaceSize = uint64_t{1} << 36;

namespace descriptor {
constexpr base::Bit kValid{0}, kTableOrPage{1};
constexpr base::Field kLowAttributes{.shift = 0, .width = 11};
constexpr base::Field kOutput{.shift = 14, .width = 22};
constexpr base::Field kHighAttributes{.shift = 52, .width = 3};
constexpr uint64_t kTable = 0x603;
}  // namespace descriptor

/// A descriptor's attributes in 16 bits: its low eleven, then its high three.
namespace attributes {
constexpr base::Field kHigh{.shift = 11, .width = 3};
constexpr base::Bit kNeverExecute{13};
// Bit 15 lies outside both fields, so kNoAccess becomes all-zero attributes and still differs from
// the other words.
constexpr uint16_t kNoAccess = 0x8000, kUncached = 0x3449, kDevice = 0x3455, kCached = 0x3641;
constexpr uint16_t kCode = 0x601, kInvalid = 0xFFFF;
}  // namespace attributes

using Table = std::array<uint64_t, kPageSize / sizeof(uint64_t)>;

/// What a slot of the master table will be.
struct SlotPlan {
  bool used;
  bool needs_table;
  uint16_t attributes;
  Table* table;
};

/// The second-level tables follow it in the same allocation.
constinit Table* _MasterTable = nullptr;
constinit size_t _MasterPageTotal = 0;

uint16_t MMUEntryShortAttributes(const MapEntry& entry) {
  switch (entry.type) {
    case MemoryType::kNoAccess:
      return attributes::kNoAccess;
    case MemoryType::kUncached:
      return entry.executable ? attributes::kInvalid : attributes::kUncached;
    case MemoryType::kDevice:
      return entry.executable ? attributes::kInvalid : attributes::kDevice;
    default:
      return entry.executable ? attributes::kCode : attributes::kCached;
  }
}

// kCached, 0x3641, splits into 0x641 at the bottom and 6 in bits 52 to 54, which gives
// 0x0060'0000'0000'0641.
uint64_t DescriptorAttributes(const MapEntry& entry) {
  const uint16_t word = MMUEntryShortAttributes(entry);
  return descriptor::kLowAttributes.of(word) |
         descriptor::kHighAttributes.of(attributes::kHigh.in(word));
}

// ORing the three values checks their alignment in one go. An empty entry passes, as it maps
// nothing; an executable device or uncached entry is refused. The end must lie below the limit, so
// the last page of the space cannot be mapped.
bool IsWellFormed(const MapEntry& entry) {
  const uint64_t all = entry.physical.value() | entry.address.value() | entry.size;
  return entry.size == 0 ||
         (base::IsAligned(all, kPageSize) && entry.address.value() + entry.size < kSpaceSize &&
          MMUEntryShortAttributes(entry) != attributes::kInvalid);
}

hal::BusAddress OnBus(const Table& table) { return *hal::BusAddressOf(&table); }

void PlanSlots(const MapEntry& entry, std::span<SlotPlan> slots) {
  if (entry.size == 0) return;
  const uint16_t word = MMUEntryShortAttributes(entry);
  const bool shares = word != attributes::kNoAccess && !attributes::kNeverExecute.in(word);
  const size_t last = kSlotIndex.in(entry.address.value() + entry.size - 1);
  for (size_t index = kSlotIndex.in(entry.address.value()); index <= last; ++index) {
    SlotPlan& slot = slots[index];
    // A second entry may share the block only if both are executable with the same attributes;
    // otherwise the slot gets a table. The |= keeps that decision even if later entries agree.
    const bool conflicts = slot.used && (slot.attributes != word || !shares);
    slot.needs_table |= conflicts || !entry.blocks;
    slot.used = true;
    slot.attributes = word;
  }
}

void MMUAllocatePageTables(std::span<const MapEntry> map, std::span<SlotPlan> slots) {
  for (const MapEntry& entry : map) PlanSlots(entry, slots);
  _MasterPageTotal = 1 + std::ranges::count_if(slots, &SlotPlan::needs_table);

  // The extra page leaves room to move the start up to a page boundary: a bus address of 0x5000
  // skips 0x3000 bytes to 0x8000. The fill takes a zero descriptor for an empty one, so this
  // memory has to arrive zeroed.
  auto* const memory =
      static_cast<std::byte*>(vrn::AllocateOrStop(_MasterPageTotal + 1, kPageSize));
  const uint64_t start = hal::BusAddressOf(memory)->value();
  _MasterTable = reinterpret_cast<Table*>(memory + (base::AlignUp(start, kPageSize) - start));

  Table* next = _MasterTable + 1;
  for (SlotPlan& slot : slots) {
    if (slot.needs_table) slot.table = next++;
  }
}

void MMUFillPageTables(const MapEntry& entry, std::span<const SlotPlan> slots) {
  const uint64_t attributes = DescriptorAttributes(entry);
  for (uint64_t offset = 0; offset < entry.size;) {
    const uint64_t address = entry.address.value() + offset;
    const uint64_t physical = entry.physical.value() + offset;
    Table* const table = slots[kSlotIndex.in(address)].table;
    uint64_t& master = (*_MasterTable)[kSlotIndex.in(address)];
    if (!table) {
      // An occupied slot is left alone, which lets the first entry win. The block covers the whole
      // 32 MiB even if the entry is smaller; rounding the output down keeps the translation right
      // when both addresses have the same low 25 bits.
      if (master == 0) master = (physical & ~kSlotOffset.mask()) | attributes;
      offset += kSlotOffset.max() + 1 - kSlotOffset.in(address);
      continue;
    }
    if (master == 0) master = OnBus(*table).value() | descriptor::kTable;
    uint64_t& page = (*table)[kPageIndex.in(address)];
    // Bit 1 keeps the descriptor from being 0 even for a page without access at physical address
    // 0, so the page counts as mapped and a later entry cannot claim it.
    if (page == 0) page = physical | attributes | descriptor::kTableOrPage.mask();
    offset += kPageSize;
  }
}

/// Makes changed descriptors count.
void Publish(const void* start, size_t length) {
  hal::InterruptGuard masked;
  // The clean comes first, so that a table walk after the TLB is emptied finds the new descriptors
  // in memory.
  hal::MaintainDataCache(hal::CacheOperation::kClean, start, length);
  ArmInvalidateTlb();
}

/// The block or page descriptor of `address`; null outside the map.
uint64_t* DescriptorOf(hal::Address address) {
  if (address.value() >= kSpaceSize) return nullptr;
  uint64_t* found = &(*_MasterTable)[kSlotIndex.in(address.value())];
  // A block has bit 1 clear and a slot without access has bit 0 clear, so both bits together mean
  // a table.
  if (descriptor::kValid.in(*found) && descriptor::kTableOrPage.in(*found)) {
    // The table's distance from the master table becomes an index, which works because they are
    // adjacent in one allocation.
    const hal::BusAddress table(*found & descriptor::kOutput.mask());
    found =
        &_MasterTable[(table - OnBus(*_MasterTable)) / kPageSize][kPageIndex.in(address.value())];
  }
  return *found != 0 ? found : nullptr;
}

}  // namespace

void MMUInit(std::span<const MapEntry> map) {
  if (!std::ranges::all_of(map, IsWellFormed)) hal::Stop();
  const vrn::HeapArray<SlotPlan> slots(kSlotIndex.max() + 1);
  MMUAllocatePageTables(map, slots.span());
  for (const MapEntry& entry : map) MMUFillPageTables(entry, slots.span());
  Publish(_MasterTable, _MasterPageTotal * kPageSize);

  SetEL1MAIR(bsp::kMemoryAttributes);
  ArmSetTranslationTableBaseAddress(OnBus(*_MasterTable));
  ArmSetTranslationControlRegisterEL1(kTranslationControl);
  ArmEnableMmu();
  ArmEnableInstructionCache();
  ArmEnableDataCache();
}

// Keeps the output address and bit 1 and replaces the other bits. A page in a block shares its
// descriptor with the whole slot, so changing one such page changes all 32 MiB. Pages changed
// before a gap stay changed and are still published, even though the answer is -1.
int MMUReconfigure(const MapEntry& entry) {
  constexpr uint64_t kKept = descriptor::kOutput.mask() | descriptor::kTableOrPage.mask();
  const uint64_t attributes = DescriptorAttributes(entry);
  uint64_t *first = nullptr, *last = nullptr;
  int status = 0;
  for (uint64_t offset = 0; offset < entry.size; offset += kPageSize) {
    uint64_t* const found = DescriptorOf(entry.address + offset);
    if (!found) {
      status = -1;
      break;
    }
    const uint64_t wanted = (*found & kKept) | attributes;
    if (*found == wanted) continue;
    *found = wanted;
    first = first ? std::min(first, found) : found;
    last = last ? std::max(last, found) : found;
  }
  if (first) Publish(first, (last - first + 1) * sizeof *first);
  return status;
}

hal::BusAddress MMUPhysicalAddress(hal::Address address) {
  const uint64_t* const found = DescriptorOf(address);
  if (!found) return {};
  // Bit 1 tells a page from a block. For 0x1'00FF'4321 a page descriptor with output 0xFF'4000 and
  // a block descriptor with output 0 both lead to 0xFF'4321.
  const base::Field offset = descriptor::kTableOrPage.in(*found) ? kPageOffset : kSlotOffset;
  return hal::BusAddress(offset.with(*found & descriptor::kOutput.mask(), address.value()));
}
