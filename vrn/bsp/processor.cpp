/*
 * Carries out the board support's cache, TLB and translation calls through the hal functions and
 * system registers. Changes to the system control register go through SetSystemControl(), which
 * puts the barriers behind them, so callers can rely on the new state at once. The two calls for
 * the whole data cache meet in dcache_op_poc().
 */
#include "vrn/bsp/processor.h"

using hal::CacheOperation;
namespace sysreg = hal::sysreg;

// Read, change, write: a change that an interrupt handler made to the register in between would be
// lost.
void bsp::SetSystemControl(base::Bit bit, bool on) {
  hal::Write<sysreg::kSctlr>(bit.with(hal::Read<sysreg::kSctlr>(), on));
  hal::DataBarrier();
  hal::InstructionBarrier();
}

void ArmEnableMmu() { bsp::SetSystemControl(hal::sctlr::kMmu, true); }

void ArmDisableMmu() {
  hal::InvalidateTlb();
  bsp::SetSystemControl(hal::sctlr::kMmu, false);
}

void ArmInvalidateTlb() {
  hal::InvalidateInstructionCache();
  hal::InvalidateTlb();
}

// The barrier after the second write covers both.
void ArmSetTranslationTableBaseAddress(hal::BusAddress table) {
  hal::Write<sysreg::kTtbr0>(table.value());
  bsp::WriteAndSynchronize<sysreg::kTtbr1>(0);
}

void ArmInvalidateDataCacheEntryByMVA(hal::Address address) {
  hal::MaintainDataCache(CacheOperation::kInvalidate, address, 1);
}

void ArmCleanDataCacheEntryByMVA(hal::Address address) {
  hal::MaintainDataCache(CacheOperation::kClean, address, 1);
}

void ArmCleanDataCachePAUEntryByMVA(hal::Address address) {
  hal::MaintainDataCache(CacheOperation::kCleanToUnification, address, 1);
}

void ArmCleanInvalidateDataCacheEntryByMVA(hal::Address address) {
  hal::MaintainDataCache(CacheOperation::kCleanInvalidate, address, 1);
}

void dcache_op_poc(unsigned operation) {
  constexpr unsigned kInvalidateOnly = 2;
  if (operation < kInvalidateOnly) return hal::MaintainWholeDataCache(CacheOperation::kClean);
  hal::MaintainWholeDataCache(operation == kInvalidateOnly ? CacheOperation::kInvalidate
                                                           : CacheOperation::kCleanInvalidate);
}

// The flags become bits 0 and 1: invalidate alone gives 2, both give 3, and neither gives 0, which
// still cleans.
void arm_do_whole_dcache(bool clean, bool invalidate) { dcache_op_poc(clean | invalidate << 1); }

const char* BSP_cacheType() {
  constexpr const char* kNames[] = {"WRITEBACK", "UNKNOWN"};
  return kNames[ArmCacheType()];
}

const char* BSP_cacheArchitectureType() {
  constexpr const char* kNames[] = {"UNIFIED", "SEPARATE", "UNKNOWN"};
  return kNames[ArmCacheArchitecture()];
}
