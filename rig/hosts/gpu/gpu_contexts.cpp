/*
 * Writes the translation tables that give each GPU context its address space, straight into host
 * memory over the bus. `Map` walks from a context's root through two `Next` steps to the
 * last-level table and stores one descriptor a page. Roots and lower tables are made on first use,
 * and `roots_` remembers the root of each context.
 */
#include "rig/hosts/gpu/gpu_contexts.h"

#include "base/bits.h"
#include "kernel/wire/handoff.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

using kernel::wire::ContextEntry;

/// Stage-1 descriptors as the processor and the GPU read them.
namespace descriptor {
inline constexpr base::Bit kValid{0}, kTableOrPage{1}, kAccessed{10};
inline constexpr base::Field kShareability{.shift = 8, .width = 2};
inline constexpr base::Bit kKernelNeverExecutes{53}, kUserNeverExecutes{54};
inline constexpr uint64_t kInnerShareable = 3;
}  // namespace descriptor

// Eleven bits index 2048 entries of 8 bytes, which fill one 16 KiB page.
constexpr unsigned kPageShift = 14, kLevelBits = 11;
/// The top level resolves bits 36-38, the next 25-35, the last 14-24.
constexpr unsigned kLevelShifts[3] = {36, 25, 14};

// For 0x10'0000'0000, which is bit 36 alone, the three indices are 1, 0 and 0.
uint64_t IndexAt(uint64_t address, unsigned level) {
  return base::Field{.shift = kLevelShifts[level], .width = kLevelBits}.in(address);
}

constexpr uint64_t TableDescriptor(uint64_t table) {
  return table | descriptor::kValid.mask() | descriptor::kTableOrPage.mask();
}

/// Write-back memory (attribute index 0), never executed.
constexpr uint64_t PageDescriptor(uint64_t page) {
  return page | descriptor::kValid.mask() | descriptor::kTableOrPage.mask() |
         descriptor::kAccessed.mask() | descriptor::kShareability.of(descriptor::kInnerShareable) |
         descriptor::kKernelNeverExecutes.mask() | descriptor::kUserNeverExecutes.mask();
}

}  // namespace

// Gives context 0 its root before any `Map` call, so its entry is valid from construction on.
GpuContexts::GpuContexts(KernelHost& host, uint64_t table) : host_(host), table_(table) {
  (void)Root(0);
}

// The page has to start out zeroed, since `Next` follows any entry whose valid bit is set.
uint64_t GpuContexts::NewTable() { return host_.Allocate(kPage).address; }

uint64_t GpuContexts::Root(uint32_t context) {
  if (context >= ZmhHandoff::kContexts) Fail("GPU context %u has no row", context);
  if (const auto found = roots_.find(context); found != roots_.end()) return found->second;
  const uint64_t root = NewTable();
  roots_[context] = root;
  // The root is a table's address in place, so it must lie within the field.
  if ((root & ~ContextEntry::kRoot.mask()) != 0)
    Fail("GPU context %u: its tables lie too high", context);
  // The upper half gets no table: its entry is zero, with the valid bit clear.
  const uint64_t entry = root | ContextEntry::kValid.mask();
  host_.board().bus().Store(table_ + uint64_t{context} * sizeof(ContextEntry),
                            ContextEntry{.lower_space = entry, .upper_space = 0});
  return root;
}

uint64_t GpuContexts::Next(uint64_t table, uint64_t index) {
  Bus& bus = host_.board().bus();
  const uint64_t at = table + index * 8;
  const uint64_t entry = bus.Load<uint64_t>(at);
  // Keeps bits 14 to 47, the next table's address, and drops the attribute bits on either side.
  if (descriptor::kValid.in(entry)) return entry & ~base::LowBits(kPageShift) & base::LowBits(48);
  const uint64_t next = NewTable();
  bus.Store(at, TableDescriptor(next));
  return next;
}

// The loop counts from the start of the first page, so a buffer that straddles a boundary gets
// both pages: offset 0x3000 with size 0x2000 ends at 0x5000 and takes two steps. Mapping a page
// again replaces its descriptor.
void GpuContexts::Map(uint32_t context, uint64_t address, uint64_t bus_address, uint64_t size) {
  const uint64_t offset = address & base::LowBits(kPageShift);
  if ((bus_address & base::LowBits(kPageShift)) != offset)
    Fail("GPU context %u: 0x%llx and 0x%llx differ within a page", context,
         static_cast<unsigned long long>(address), static_cast<unsigned long long>(bus_address));
  const uint64_t root = Root(context);
  for (uint64_t at = 0; at < offset + size; at += kPage) {
    const uint64_t page = address - offset + at;
    const uint64_t last = Next(Next(root, IndexAt(page, 0)), IndexAt(page, 1));
    host_.board().bus().Store(last + IndexAt(page, 2) * 8,
                              PageDescriptor(bus_address - offset + at));
  }
}

}  // namespace rig
