// Switching the lower address space between the host's contexts, and the record that tells the
// host which one is in use. For images with `MmuConfig::shares_contexts`.
#pragma once

#include <cstdint>

#include "hal/address.h"
#include "kernel/status.h"
#include "kernel/wire/handoff.h"

/// Spins until the lock is `me`'s. Hold it for one read or one write only.
void dekkerlock_lock(dekkerlock* lock, dekkerlock::Party me = dekkerlock::kFirmware);
void dekkerlock_unlock(dekkerlock* lock, dekkerlock::Party me = dekkerlock::kFirmware);

/// Stops the system when the record is not the host's.
ZmhHandoff* _mrl_zmh_handoff_get();
void _mrl_zmh_handoff_set_context(uint32_t context);

/// `ZmhHandoff::kNoContext` switches the lower space off. `MRL_ST_NOT_SUPPORTED` without a context
/// table, `MRL_ST_NOT_FOUND` beyond its end.
[[nodiscard]] MRL_status _mrl_mmu_switch_region_base_by_contextID(uint32_t context);

/// Gives the lower space to the tables at `root`, or to none with 0 address bits. The kernel cannot
/// map anything there afterwards.
void _mrl_mmu_set_ttbr0(hal::BusAddress root, unsigned address_bits);

/// Tells the host whether this processor has stopped using the tables. Nothing without a handoff
/// record.
void _mrl_mmu_shared_lock(bool parked);
/// The same, written here and now: what a gate runs.
void _mrl_mmu_uat_park(bool parked);
