// Data-cache maintenance. Every call does nothing on a processor without a data cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"

namespace kernel {

/// The cache geometry, read once at boot.
struct CacheInfo {
  struct Level {
    uint32_t sets = 0;
    uint32_t ways = 0;
    uint32_t line_size = 0;

    constexpr uint32_t size() const { return sets * ways * line_size; }
  };
  static constexpr size_t kMaxLevels = 7;

  uint32_t whole_cache_threshold = 0;  ///< Bytes of the largest data cache.
  bool has_data_cache = false;
  uint32_t data_line_size = 0;
  uint32_t instruction_line_size = 0;
  uint32_t largest_line_size = 0;
  uint32_t levels_to_coherency = 0;
  uint32_t levels_to_unification = 0;
  Level data[kMaxLevels];
  Level instruction;
};

/// Operations of `dcache_op_poc`.
enum class WholeCacheOperation : uint32_t { kClean = 1, kInvalidate = 2, kCleanInvalidate = 3 };

}  // namespace kernel

extern kernel::CacheInfo __arm_cache_info;

void _mrl_cache_init();
inline uint32_t MRL_cache_get_line_size() { return __arm_cache_info.data_line_size; }
inline uint32_t MRL_cache_get_instruction_line_size() {
  return __arm_cache_info.instruction_line_size;
}

/// These two work on the whole cache when `length` reaches its size.
void MRL_cache_clean(hal::Address address, size_t length);
void MRL_cache_clean_invalidate(hal::Address address, size_t length);
/// Always by line: dropping the whole cache would lose other data.
void MRL_dcache_invalidate(hal::Address address, size_t length);
void _mrl_dcache_op_range(hal::Address address, size_t length, bool clean, bool invalidate);
/// Makes code just written visible to instruction fetch.
void _mrl_cache_sync_instructions(hal::Address address, size_t length);

void MRL_cache_clean(const void* data, size_t length);
void MRL_cache_clean_invalidate(const void* data, size_t length);
void MRL_dcache_invalidate(const void* data, size_t length);

void dcache_op_poc(kernel::WholeCacheOperation operation);
void arm_do_whole_dcache(bool clean, bool invalidate);
void _mrl_dcache_clean_whole();
void MRL_dcache_clean_invalidate_whole();
/// Cleans the whole cache unless it is switched off.
void _mrl_dcache_clean_all_if_enabled();
