/*
 * Reads the cache geometry from the identification registers and uses it to decide how each
 * maintenance request is carried out. _mrl_cache_init fills __arm_cache_info once, and the other
 * functions only read it. MRL_cache_clean and MRL_cache_clean_invalidate switch to the whole cache
 * for long ranges, while the remaining range calls keep to the range they are given. Requests for
 * the whole cache meet in dcache_op_poc. Before initialization the structure is all zero, which
 * reads as "no data cache".
 */
#include "kernel/arch/cache.h"

#include <algorithm>

#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"

constinit kernel::CacheInfo __arm_cache_info;

namespace {

using hal::CacheOperation;
using kernel::CacheInfo;
using kernel::WholeCacheOperation;

namespace clidr {
constexpr base::Field kLevelOfCoherency{.shift = 24, .width = 3};
constexpr base::Field kLevelOfUnification{.shift = 27, .width = 3};
// Each level has three bits, counted from level 0: level 2 is in bits 6 to 8.
constexpr base::Field CacheType(unsigned level) { return {.shift = 3 * level, .width = 3}; }
constexpr uint64_t kInstructionOnly = 1, kDataOnly = 2, kSeparate = 3;
}  // namespace clidr

namespace ctr {
constexpr base::Field kInstructionLineWordsLog2{.shift = 0, .width = 4};
constexpr base::Field kDataLineWordsLog2{.shift = 16, .width = 4};
}  // namespace ctr

CacheInfo::Level ReadLevel(unsigned level, bool instruction) {
  constexpr base::Bit kSelectInstruction{0};
  constexpr base::Field kSelectLevel{.shift = 1, .width = 3};
  constexpr base::Field kLineSize{.shift = 0, .width = 3}, kLastWay{.shift = 3, .width = 10},
      kLastSet{.shift = 13, .width = 15};
  constexpr uint32_t kSmallestLine = 16;

  hal::Write<hal::sysreg::kCsselr>(kSelectLevel.of(level) | kSelectInstruction.of(instruction));
  // The geometry register shows whichever cache was selected last. Without the barrier the read
  // could still return the previous selection.
  hal::InstructionBarrier();
  const uint64_t geometry = hal::Read<hal::sysreg::kCcsidr>();
  // The register holds the last set and way, hence the added ones, and the line size as a power of
  // two above 16 bytes. Last set 255, last way 3 and line field 2 give 256 sets, 4 ways and
  // 64-byte lines, 64 KiB in all.
  return {.sets = kLastSet.as<uint32_t>(geometry) + 1,
          .ways = kLastWay.as<uint32_t>(geometry) + 1,
          .line_size = kSmallestLine << kLineSize.in(geometry)};
}

void MaintainRange(CacheOperation operation, hal::Address address, size_t length) {
  if (__arm_cache_info.has_data_cache) hal::MaintainDataCache(operation, address, length);
}
/// The same for the image's own memory: the processor layer finds its address only if it needs it.
void MaintainRange(CacheOperation operation, const void* data, size_t length) {
  if (__arm_cache_info.has_data_cache) hal::MaintainDataCache(operation, data, length);
}

// Without a data cache the threshold is 0 and any length qualifies; dcache_op_poc then returns at
// once.
bool ReachesWholeCache(size_t length) { return length >= __arm_cache_info.whole_cache_threshold; }

}  // namespace

void _mrl_cache_init() {
  CacheInfo& info = __arm_cache_info;
  const uint64_t line_sizes = hal::Read<hal::sysreg::kCtr>();
  // The register gives the log2 of the line length in 4-byte words: a field of 4 means 4 << 4 = 64
  // bytes.
  info.data_line_size = sizeof(uint32_t) << ctr::kDataLineWordsLog2.in(line_sizes);
  info.instruction_line_size = sizeof(uint32_t) << ctr::kInstructionLineWordsLog2.in(line_sizes);
  info.largest_line_size = info.data_line_size;

  const uint64_t levels = hal::Read<hal::sysreg::kClidr>();
  info.levels_to_coherency = clidr::kLevelOfCoherency.as<uint32_t>(levels);
  info.levels_to_unification = clidr::kLevelOfUnification.as<uint32_t>(levels);
  // Caches beyond the level of coherency need no maintenance. The field is three bits wide, so the
  // index stays at 6 or below and fits the kMaxLevels entries.
  for (unsigned level = 0; level < info.levels_to_coherency; ++level) {
    // Types 0 and 1 are no cache and instruction-only. Data, separate and unified caches (2, 3 and
    // 4) all hold data. A skipped level keeps its zero geometry.
    if (clidr::CacheType(level).in(levels) < clidr::kDataOnly) continue;
    const CacheInfo::Level& cache = info.data[level] = ReadLevel(level, false);
    info.has_data_cache = true;
    // The largest single level counts, not the sum: 64 KiB and 1 MiB give a threshold of 1 MiB.
    info.whole_cache_threshold = std::max(info.whole_cache_threshold, cache.size());
    info.largest_line_size = std::max(info.largest_line_size, cache.line_size);
  }
  // A unified first level leaves info.instruction at zero, since its geometry is already in
  // data[0].
  const uint64_t first_type = clidr::CacheType(0).in(levels);
  if (first_type == clidr::kInstructionOnly || first_type == clidr::kSeparate)
    info.instruction = ReadLevel(0, true);
}

void MRL_cache_clean(hal::Address address, size_t length) {
  // Cleaning lines outside the range only writes them back earlier, so the whole cache can stand
  // in for a long range.
  if (ReachesWholeCache(length)) return _mrl_dcache_clean_whole();
  MaintainRange(CacheOperation::kClean, address, length);
}

void MRL_cache_clean_invalidate(hal::Address address, size_t length) {
  if (ReachesWholeCache(length)) return MRL_dcache_clean_invalidate_whole();
  MaintainRange(CacheOperation::kCleanInvalidate, address, length);
}

void MRL_dcache_invalidate(hal::Address address, size_t length) {
  MaintainRange(CacheOperation::kInvalidate, address, length);
}

// Stays with the range however long it is, and does nothing when both flags are false.
void _mrl_dcache_op_range(hal::Address address, size_t length, bool clean, bool invalidate) {
  if (clean) {
    MaintainRange(invalidate ? CacheOperation::kCleanInvalidate : CacheOperation::kClean, address,
                  length);
  } else if (invalidate) {
    MaintainRange(CacheOperation::kInvalidate, address, length);
  }
}

void _mrl_cache_sync_instructions(hal::Address address, size_t length) {
  // The new code must leave the data cache before the instruction cache is emptied. In the other
  // order, a fetch in between could bring the old instructions back in.
  MaintainRange(CacheOperation::kCleanToUnification, address, length);
  hal::InvalidateInstructionCache();
}

void MRL_cache_clean(const void* data, size_t length) {
  if (ReachesWholeCache(length)) return _mrl_dcache_clean_whole();
  MaintainRange(CacheOperation::kClean, data, length);
}
void MRL_cache_clean_invalidate(const void* data, size_t length) {
  if (ReachesWholeCache(length)) return MRL_dcache_clean_invalidate_whole();
  MaintainRange(CacheOperation::kCleanInvalidate, data, length);
}
void MRL_dcache_invalidate(const void* data, size_t length) {
  MaintainRange(CacheOperation::kInvalidate, data, length);
}

void dcache_op_poc(WholeCacheOperation operation) {
  // The callers that pick the whole cache do not check for a data cache themselves; they rely on
  // this test.
  if (!__arm_cache_info.has_data_cache) return;
  switch (operation) {
    case WholeCacheOperation::kClean:
      return hal::MaintainWholeDataCache(CacheOperation::kClean);
    case WholeCacheOperation::kInvalidate:
      return hal::MaintainWholeDataCache(CacheOperation::kInvalidate);
    case WholeCacheOperation::kCleanInvalidate:
      return hal::MaintainWholeDataCache(CacheOperation::kCleanInvalidate);
  }
}

void arm_do_whole_dcache(bool clean, bool invalidate) {
  if (!invalidate) return dcache_op_poc(WholeCacheOperation::kClean);
  dcache_op_poc(clean ? WholeCacheOperation::kCleanInvalidate : WholeCacheOperation::kInvalidate);
}

void _mrl_dcache_clean_whole() { dcache_op_poc(WholeCacheOperation::kClean); }
void MRL_dcache_clean_invalidate_whole() { dcache_op_poc(WholeCacheOperation::kCleanInvalidate); }

void _mrl_dcache_clean_all_if_enabled() {
  // Reads the control register on each call, because has_data_cache tells only that a cache
  // exists, not that it is switched on.
  if (hal::sctlr::kDataCache.in(hal::Read<hal::sysreg::kSctlr>())) _mrl_dcache_clean_whole();
}
