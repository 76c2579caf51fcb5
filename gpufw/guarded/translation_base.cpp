// Inside the guarded section: the switch of a translation base, and of the lower one to a GPU
// context's tables. As the kernel's own switch, but that the region is named and a failed switch
// leaves the handoff's context as it was.
#include <algorithm>

#include "base/wire.h"
#include "gpufw/guarded/gate.h"
#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/system_registers.h"
#include "kernel/abort.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/arch/mmu_context.h"
#include "kernel/arch/power_section.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

using kernel::wire::ContextEntry;

/// Region 1 is the upper translation base. Region 0 is the kernel's own switch.
[[gnu::section("__jkg_code")]] void SwitchUpperBase(hal::BusAddress root, unsigned bits) {
  using hal::sysreg::kTcr;
  kernel::AllInterruptsMasked masked;
  kernel::CheckTableWriter();
  hal::SetBits<kTcr>(hal::tcr::kNoWalks1.mask());
  hal::InstructionBarrier();
  MRL_dcache_clean_invalidate_whole();
  hal::InvalidateTlb();
  __mmu_config.lower = {};
  if (bits == 0) return;
  hal::Write<hal::sysreg::kTtbr1>(root.value());
  const uint64_t control = hal::tcr::kSizeOffset1.with(hal::Read<kTcr>(), (64 - bits) & 63);
  hal::Write<kTcr>(control | hal::tcr::kNoWalks1.mask());
  hal::InstructionBarrier();
  hal::Write<kTcr>(control);
  hal::InstructionBarrier();
}

[[gnu::section("__jkg_code")]] uint64_t ReadContextEntry(uint32_t context) {
  ZmhHandoff* handoff = _mrl_zmh_handoff_get();
  dekkerlock_lock(&handoff->lock);
  const uint64_t entry = base::ReadOnce(__mmu_config.contexts[context].lower_space);
  dekkerlock_unlock(&handoff->lock);
  return entry;
}

}  // namespace

[[gnu::section("__jkg_code")]] MRL_status MRL_mmu_switch_region_base(uint32_t region,
                                                                     hal::BusAddress root,
                                                                     unsigned bits) {
  if (region > 1) return MRL_ST_BAD_ARGUMENT;
  if (region == 0) {
    _mrl_mmu_set_ttbr0(root, bits);
  } else {
    SwitchUpperBase(root, bits);
  }
  return MRL_ST_OK;
}

[[gnu::section("__jkg_code")]] MRL_status _mrl_mmu_switch_region_base_by_contextID(
    uint32_t region, uint32_t context) {
  const auto selection =
      static_cast<kernel::TtbrSelection>(_mrl_power_section._mrl_crt_mmu_ttbr_select_bitmap);
  if (region != 0 || selection != kernel::TtbrSelection::kUpper || __mmu_config.contexts.empty() ||
      __mmu_config.handoff == nullptr)
    return MRL_ST_NOT_SUPPORTED;

  MRL_status status = MRL_ST_OK;
  if (context == ZmhHandoff::kNoContext) {
    status = MRL_mmu_switch_region_base(0, {}, 0);
  } else {
    if (context >= std::min<size_t>(__mmu_config.contexts.size(), ZmhHandoff::kContexts))
      return MRL_ST_NOT_FOUND;
    const unsigned long long entry = ReadContextEntry(context);
    const unsigned long long root = entry & ContextEntry::kRoot.mask();
    const bool valid = ContextEntry::kValid.in(entry);
    if (root == 0 || !valid)
      MRL_abort("!context: %u r=0x%llx v=%x g=%llx", context, root, valid, entry);
    status = MRL_mmu_switch_region_base(0, hal::BusAddress(root), ContextEntry::kAddressBits);
  }
  if (status != MRL_ST_OK) return status;
  _mrl_zmh_handoff_set_context(context);
  return MRL_ST_OK;
}

}  // namespace gpufw
