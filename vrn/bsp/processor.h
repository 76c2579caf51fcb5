// The board support's names for the processor's controls, and the geometry of its caches. Nothing
// here is locked: a caller that needs atomicity masks interrupts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/units.h"
#include "hal/address.h"
#include "hal/cache.h"
#include "hal/cpu.h"

namespace bsp {

/// MAIR_EL1. Index 0 is write-back memory, 2 memory that this processor does not cache, 5 a device.
inline constexpr uint64_t kMemoryAttributes = 0xF0F404FF;

template <hal::SystemRegister kRegister>
void WriteAndSynchronize(uint64_t value) {
  hal::Write<kRegister>(value);
  hal::InstructionBarrier();
}

/// Changes one bit of SCTLR_EL1 and waits until the change is in force.
void SetSystemControl(base::Bit bit, bool on);

}  // namespace bsp

// Interrupts. The two that answer tell whether IRQs were unmasked.

inline void ArmEnableInterrupts() { hal::EnableInterrupts(); }
inline bool ArmDisableInterrupts() { return hal::DisableInterrupts(); }
inline bool ArmGetInterruptState() { return hal::InterruptsEnabled(); }
void ArmEnableAsynchExceptions();
void ArmDisableAsynchExceptions();
inline void ArmSetVectorBase(uint64_t address) {
  bsp::WriteAndSynchronize<hal::sysreg::kVbar>(address);
}
inline uint64_t ArmGetVectorBase() { return hal::Read<hal::sysreg::kVbar>(); }

// Translation.

void ArmEnableMmu();
void ArmDisableMmu();
/// Also empties the instruction cache.
void ArmInvalidateTlb();
inline void SetEL1MAIR(uint64_t value) { bsp::WriteAndSynchronize<hal::sysreg::kMair>(value); }
inline uint64_t ArmGetTranslationControlRegisterEL1() { return hal::Read<hal::sysreg::kTcr>(); }
inline void ArmSetTranslationControlRegisterEL1(uint64_t value) {
  bsp::WriteAndSynchronize<hal::sysreg::kTcr>(value);
}
/// The lower half's table; the upper half gets none.
void ArmSetTranslationTableBaseAddress(hal::BusAddress table);
inline hal::BusAddress ArmGetTranslationTableBaseAddress() {
  return hal::BusAddress(hal::Read<hal::sysreg::kTtbr0>());
}

// Caches. Turning the data cache off does not clean it.

inline void ArmEnableInstructionCache() {
  bsp::SetSystemControl(hal::sctlr::kInstructionCache, true);
}
inline void ArmDisableInstructionCache() {
  bsp::SetSystemControl(hal::sctlr::kInstructionCache, false);
}
inline void ArmInvalidateInstructionCache() { hal::InvalidateInstructionCache(); }
inline void ArmEnableDataCache() { bsp::SetSystemControl(hal::sctlr::kDataCache, true); }
inline void ArmDisableDataCache() { bsp::SetSystemControl(hal::sctlr::kDataCache, false); }
/// This core predicts branches always.
inline void ArmEnableBranchPrediction() {}
inline void ArmDisableBranchPrediction() {}

// One line, by address or by set and way.
void ArmInvalidateDataCacheEntryByMVA(hal::Address address);
void ArmCleanDataCacheEntryByMVA(hal::Address address);
void ArmCleanDataCachePAUEntryByMVA(hal::Address address);
void ArmCleanInvalidateDataCacheEntryByMVA(hal::Address address);
void ArmInvalidateDataCacheEntryBySetWay(uint64_t set_way);
void ArmCleanDataCacheEntryBySetWay(uint64_t set_way);
void ArmCleanInvalidateDataCacheEntryBySetWay(uint64_t set_way);

/// Every line up to the point of coherency: below 2 cleans, 2 invalidates, above 2 does both.
void dcache_op_poc(unsigned operation);
void arm_do_whole_dcache(bool clean, bool invalidate);

// What this core is.

inline void ArmProcessorFeature(uint64_t* features) {
  *features = hal::Read<hal::sysreg::kIdAa64Pfr0>();
}
constexpr size_t ArmCacheType() { return 0; }
constexpr size_t ArmCacheArchitecture() { return 1; }
constexpr size_t ArmDataCacheSize() { return 32 * base::kKiB; }
constexpr size_t ArmDataCacheLineLength() { return 64; }
constexpr size_t ArmInstructionCacheSize() { return 32 * base::kKiB; }
constexpr size_t ArmInstructionCacheLineLength() { return 64; }
const char* BSP_cacheType();
const char* BSP_cacheArchitectureType();
inline const char* BSP_processorMode() { return ""; }
