// Cache and TLB maintenance. The geometry comes from the processor's identification registers.
#include "hal/cache.h"

#include <bit>

#include "base/bits.h"
#include "hal/cpu.h"
#include "hal/memory.h"

namespace hal {
namespace {

namespace ctr {
constexpr base::Field kDataLineWordsLog2{.shift = 16, .width = 4};
}

namespace clidr {
constexpr base::Field kLevelOfCoherency{.shift = 24, .width = 3};
constexpr base::Field CacheType(unsigned level) { return {.shift = 3 * level, .width = 3}; }
/// Types from this one up include a data or unified cache.
constexpr uint64_t kDataOnly = 2;
}  // namespace clidr

namespace ccsidr {
constexpr base::Field kLineSizeLog2Less4{.shift = 0, .width = 3};
constexpr base::Field kLastWay{.shift = 3, .width = 10};
constexpr base::Field kLastSet{.shift = 13, .width = 15};
}  // namespace ccsidr

/// In CSSELR_EL1 and in the operand of a set/way instruction.
constexpr base::Field kLevel{.shift = 1, .width = 3};

/// The operand of a TLB invalidation by address, as a field of that address.
constexpr base::Field kTlbPage{.shift = 12, .width = 44};

void MaintainLine(CacheOperation operation, uint64_t address) {
  switch (operation) {
    case CacheOperation::kClean:
      asm volatile("dc cvac, %0" : : "r"(address) : "memory");
      break;
    case CacheOperation::kInvalidate:
      asm volatile("dc ivac, %0" : : "r"(address) : "memory");
      break;
    case CacheOperation::kCleanInvalidate:
      asm volatile("dc civac, %0" : : "r"(address) : "memory");
      break;
    case CacheOperation::kCleanToUnification:
      asm volatile("dc cvau, %0" : : "r"(address) : "memory");
      break;
  }
}

void MaintainSetWay(CacheOperation operation, uint64_t set_way) {
  switch (operation) {
    case CacheOperation::kClean:
    case CacheOperation::kCleanToUnification:
      asm volatile("dc csw, %0" : : "r"(set_way) : "memory");
      break;
    case CacheOperation::kInvalidate:
      asm volatile("dc isw, %0" : : "r"(set_way) : "memory");
      break;
    case CacheOperation::kCleanInvalidate:
      asm volatile("dc cisw, %0" : : "r"(set_way) : "memory");
      break;
  }
}

uint64_t GeometryOf(unsigned level) {
  InterruptGuard guard;
  Write<sysreg::kCsselr>(kLevel.of(level));
  InstructionBarrier();
  const uint64_t geometry = Read<sysreg::kCcsidr>();
  Write<sysreg::kCsselr>(0);
  return geometry;
}

void MaintainLevel(CacheOperation operation, unsigned level) {
  const uint64_t geometry = GeometryOf(level);
  const auto last_way = ccsidr::kLastWay.as<uint32_t>(geometry);
  const unsigned way_shift = std::countl_zero(last_way);
  const unsigned set_shift = ccsidr::kLineSizeLog2Less4.as<unsigned>(geometry) + 4;
  for (uint64_t way = 0; way <= last_way; ++way) {
    for (uint64_t set = 0; set <= ccsidr::kLastSet.in(geometry); ++set) {
      MaintainSetWay(operation, way << way_shift | set << set_shift | kLevel.of(level));
    }
  }
}

void Complete() {
  DataBarrier();
  InstructionBarrier();
}

}  // namespace

void MaintainDataCache(CacheOperation operation, Address start, size_t length) {
  if (length == 0) return;
  const uint64_t line_size = sizeof(uint32_t) << ctr::kDataLineWordsLog2.in(Read<sysreg::kCtr>());
  const uint64_t last_line = (start.value() + length - 1) / line_size;
  for (uint64_t line = start.value() / line_size; line <= last_line; ++line) {
    MaintainLine(operation, line * line_size);
  }
  Complete();
}

void MaintainDataCache(CacheOperation operation, const void* start, size_t length) {
  MaintainDataCache(operation, AddressOf(start), length);
}

void MaintainWholeDataCache(CacheOperation operation) {
  MemoryBarrier();
  const uint64_t levels = Read<sysreg::kClidr>();
  for (unsigned level = 0; level < clidr::kLevelOfCoherency.in(levels); ++level) {
    if (clidr::CacheType(level).in(levels) < clidr::kDataOnly) continue;
    MaintainLevel(operation, level);
    DataBarrier();
  }
  Complete();
}

void InvalidateInstructionCache() {
  asm volatile("ic iallu" ::: "memory");
  Complete();
}

void InvalidateTlb() {
  DataBarrier();
  asm volatile("tlbi vmalle1" ::: "memory");
  Complete();
}

void InvalidateTlb(Address page) {
  DataBarrier();
  asm volatile("tlbi vaae1, %0" : : "r"(kTlbPage.in(page.value())) : "memory");
  Complete();
}

}  // namespace hal
