// The platform's share of a cold start: the image is loaded as from a read-only memory, so its
// initialised data is copied out of the text, and what must start as zero is cleared.
//
// Both run before the MMU's main map exists and before the cache's geometry is known; they touch
// nothing but the image's own sections, through the boot mapping.
#include "vrn/marlo/data_init.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "hal/cache.h"

// From the image's layout.
extern "C" const std::byte __data_copy[];
extern "C" std::byte _mrl_data_start[], _mrl_patchbay_start[], _mrl_zerofill_start[],
    _mrl_data_end[], _mrl_page_tables_start[], _mrl_page_tables_end[];

// Asks the image's layout for the read-only copy.
[[gnu::used, gnu::section("_mrl_data_copied")]] constinit const uint8_t kDataCopied = 1;

/// The loader's patch area follows the data section and is the loader's own: it stays as loaded.
void arm_copy_init_data() {
  std::copy(__data_copy, __data_copy + (_mrl_patchbay_start - _mrl_data_start), _mrl_data_start);
}

/// The main map's tables are written through the cache and walked from memory.
bool MRL_platform_clear_zerofill() {
  std::fill(_mrl_zerofill_start, _mrl_data_end, std::byte{0});
  std::fill(_mrl_page_tables_start, _mrl_page_tables_end, std::byte{0});
  hal::MaintainDataCache(hal::CacheOperation::kClean, _mrl_page_tables_start,
                         _mrl_page_tables_end - _mrl_page_tables_start);
  return true;
}
