/*
 * Lends the lower half of the address space to contexts that the host describes in shared memory.
 * ExportSharedContexts needs the regions that StartMmu builds; it maps the context table and the
 * handoff page and keeps both in __mmu_config, leaving out whichever has a patch value of zero. A
 * switch reads the context's entry, loads its root into TTBR0 and then records the context in the
 * handoff page. Entry reads and record writes hold a two-party lock, in which each side announces
 * itself in `wants` and `turn` settles a conflict.
 */
#include "kernel/arch/mmu_context.h"

#include <algorithm>

#include "base/wire.h"
#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/power_section.h"
#include "kernel/core/vm.h"
#include "kernel/interrupts.h"

namespace kernel::arch {
namespace {

/// Holds the handoff lock. IRQs are masked too: the lock does not keep this side's threads apart.
class HandoffLock {
 public:
  explicit HandoffLock(ZmhHandoff* handoff) : lock_(handoff->lock) { dekkerlock_lock(&lock_); }
  ~HandoffLock() { dekkerlock_unlock(&lock_); }
  HandoffLock(const HandoffLock&) = delete;
  HandoffLock& operator=(const HandoffLock&) = delete;

 private:
  // Constructed before the constructor's body takes the lock and destroyed after the destructor's
  // body releases it, so no interrupt on this side can arrive while the lock is held.
  InterruptsMasked masked_;
  dekkerlock& lock_;
};

constexpr dekkerlock::Party PeerOf(dekkerlock::Party me) {
  return me == dekkerlock::kHost ? dekkerlock::kFirmware : dekkerlock::kHost;
}

uint64_t ReadContextEntry(uint32_t context) {
  HandoffLock lock(_mrl_zmh_handoff_get());
  return base::ReadOnce(__mmu_config.contexts[context].lower_space);
}

/// Maps shared memory at its own offset in the kernel's space, where the host expects it to be.
MRL_status Export(uint64_t address, size_t size, std::span<std::byte>* bytes) {
  const TranslationRegion& region = MappingRegion();
  const uint64_t physical_page = MRL_mmu_page_for_address(address) % region.pages();
  const uint64_t page = region.first_page() + physical_page;
  const uint64_t pages = MRL_mmu_pages_for_size(size);

  // The range is reserved before it is mapped, so a refused reservation changes no page table.
  // `bytes` is set on success only.
  MRL_status status = _mrl_vm_export(page, pages);
  if (status == MRL_ST_OK) status = MRL_mmu_map(physical_page, page, pages, map::kData);
  if (status != MRL_ST_OK) return status;
  const auto mapped = hal::Resolve(MRL_mmu_ptr_for_page(page), size);
  if (!mapped) return MRL_ST_NOT_FOUND;
  *bytes = *mapped;
  return MRL_ST_OK;
}

}  // namespace

void ExportSharedContexts() {
  std::span<std::byte> bytes;
  if (const uint64_t table = _mrl_patch_uat_gptbat_base.Read(); table != 0) {
    const uint64_t count = _mrl_patch_uat_gptbat_size.Read();
    const MRL_status status = Export(table, count * sizeof(wire::ContextEntry), &bytes);
    if (status != MRL_ST_OK) MRL_abort("GPTBAT !vm export: %x", status);
    __mmu_config.contexts = {base::View<wire::ContextEntry>(bytes),
                             bytes.size() / sizeof(wire::ContextEntry)};
  }
  if (const uint64_t handoff = _mrl_patch_uat_zmh_shared_base.Read(); handoff != 0) {
    const MRL_status status = Export(handoff, MRL_mmu_get_page_size(), &bytes);
    if (status != MRL_ST_OK) MRL_abort("ZMH handoff !vm export: %x", status);
    __mmu_config.handoff = base::View<ZmhHandoff>(bytes);
  }
}

}  // namespace kernel::arch

using kernel::arch::HandoffLock;
using kernel::wire::ContextEntry;

void dekkerlock_lock(dekkerlock* lock, dekkerlock::Party me) {
  base::WriteOnce(lock->wants[me], 1);
  // The announcement must be visible before the peer's flag is read. Otherwise both sides could
  // read 0 and enter together.
  hal::MemoryBarrier();
  while (base::ReadOnce(lock->wants[kernel::arch::PeerOf(me)]) != 0) {
    if (base::ReadOnce(lock->turn) == me) {
      hal::relax();
      continue;
    }
    // It is the peer's turn, so this side withdraws its claim. If both kept theirs, each would
    // wait for the other forever.
    base::WriteOnce(lock->wants[me], 0);
    while (base::ReadOnce(lock->turn) != me) hal::relax();
    base::WriteOnce(lock->wants[me], 1);
    hal::MemoryBarrier();
  }
  // Keeps the accesses made under the lock from moving ahead of its acquisition.
  hal::MemoryBarrier();
}

// The barrier completes the protected accesses before the release becomes visible. Passing the
// turn to the peer lets a waiting peer in before this side can take the lock again.
void dekkerlock_unlock(dekkerlock* lock, dekkerlock::Party me) {
  hal::MemoryBarrier();
  base::WriteOnce(lock->turn, kernel::arch::PeerOf(me));
  base::WriteOnce(lock->wants[me], 0);
}

// Requires an exported handoff page; the context switch tests for one before it gets here.
ZmhHandoff* _mrl_zmh_handoff_get() {
  ZmhHandoff* handoff = __mmu_config.handoff;
  const unsigned long long magic = base::ReadOnce(handoff->magic);
  const unsigned long long check = base::ReadOnce(handoff->magic_check);
  if (magic != check) MRL_abort("ZMH handoff !magic: 0x%016llx != 0x%016llx", magic, check);
  return handoff;
}

void _mrl_zmh_handoff_set_context(uint32_t context) {
  ZmhHandoff* handoff = _mrl_zmh_handoff_get();
  HandoffLock lock(handoff);
  base::WriteOnce(handoff->current_context, context);
  __mmu_config.current_context = context;
}

MRL_status _mrl_mmu_switch_region_base_by_contextID(uint32_t context) {
  const auto selection =
      static_cast<kernel::TtbrSelection>(_mrl_power_section._mrl_crt_mmu_ttbr_select_bitmap);
  // Only with the upper half selected does the kernel live entirely outside the lower one. In the
  // other two cases the image itself is mapped there, and replacing TTBR0 would take away the
  // running code.
  if (selection != kernel::TtbrSelection::kUpper || __mmu_config.contexts.empty() ||
      __mmu_config.handoff == nullptr) {
    return MRL_ST_NOT_SUPPORTED;
  }

  if (context == ZmhHandoff::kNoContext) {
    _mrl_mmu_set_ttbr0({}, 0);
  } else {
    // An index out of range is returned as an error, whereas an unusable entry within the range
    // stops the system.
    if (context >= std::min<size_t>(__mmu_config.contexts.size(), ZmhHandoff::kContexts))
      return MRL_ST_NOT_FOUND;
    // The entry is read once, so the root and the valid bit come from the same value even if the
    // host rewrites the entry meanwhile.
    const unsigned long long entry = kernel::arch::ReadContextEntry(context);
    const unsigned long long root = entry & ContextEntry::kRoot.mask();
    const bool valid = ContextEntry::kValid.in(entry);
    if (root == 0 || !valid)
      MRL_abort("!context: %u r=0x%llx v=%x g=%llx", context, root, valid, entry);
    _mrl_mmu_set_ttbr0(hal::BusAddress(root), ContextEntry::kAddressBits);
  }
  // Recorded last, so the handoff page does not name a new context before its tables are loaded.
  _mrl_zmh_handoff_set_context(context);
  return MRL_ST_OK;
}

void _mrl_mmu_set_ttbr0(hal::BusAddress root, unsigned address_bits) {
  using hal::sysreg::kTcr;
  kernel::AllInterruptsMasked masked;
  kernel::CheckTableWriter();
  // Walks stop before the TLB is invalidated; otherwise it could be refilled from the old tables.
  hal::SetBits<kTcr>(hal::tcr::kNoWalks0.mask());
  hal::InstructionBarrier();
  MRL_dcache_clean_invalidate_whole();
  hal::InvalidateTlb();
  // With the region emptied, RegionOf finds no lower pages, and later map calls for them are
  // refused.
  __mmu_config.lower = {};
  if (address_bits == 0) return;

  hal::Write<hal::sysreg::kTtbr0>(root.value());
  const uint64_t control =
      kernel::arch::WithWalksEnabled(hal::Read<kTcr>(), kernel::arch::Half::kLower, address_bits);
  // The new size is written with walks still off. They are enabled by a second write, after the
  // barrier, so that the first walk sees both the new root and the new size.
  hal::Write<kTcr>(control | hal::tcr::kNoWalks0.mask());
  hal::InstructionBarrier();
  hal::Write<kTcr>(control);
  hal::InstructionBarrier();
}

void _mrl_mmu_shared_lock(bool parked) {
  const kernel::MmuOperations* operations = kernel::kImageConfig.mmu.operations;
  if (operations != nullptr && operations->park != nullptr) return operations->park(parked);
  _mrl_mmu_uat_park(parked);
}

void _mrl_mmu_uat_park(bool parked) {
  // Tested ahead of CheckTableWriter, so an image without a handoff record may call this outside a
  // gate.
  if (__mmu_config.handoff == nullptr) return;
  kernel::CheckTableWriter();
  HandoffLock lock(__mmu_config.handoff);
  base::WriteOnce(__mmu_config.handoff->parked, parked);
}
