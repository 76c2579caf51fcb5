// SYNTHETIC DATA. Tuning tables of the exposure engine that only the module's maker can supply:
// the two centre-weighted gain maps of slow-sync flash and the unified-bracketing table type of
// each camera channel. The values here are made up to the stated size and range, smooth and
// centre-weighted; replace them with the maker's tables without touching any code.
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_state.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_unified_tables.h"

namespace {

/// Map `index` falls from 1.0 at the centre by `fall` x the squared distance (1 at a corner).
constexpr SlowSyncGainMaps MakeGainMaps() {
  constexpr float kFall[2] = {0.75f, 0.5f};
  constexpr float kCentre = (kGainMapSize - 1) / 2.0f;
  SlowSyncGainMaps maps{};
  for (int index = 0; index < 2; ++index) {
    for (uint32_t r = 0; r < kGainMapSize; ++r) {
      for (uint32_t c = 0; c < kGainMapSize; ++c) {
        const float dr = (static_cast<float>(r) - kCentre) / kCentre;
        const float dc = (static_cast<float>(c) - kCentre) / kCentre;
        maps.map[index][r][c] = 1.0f - kFall[index] * (dr * dr + dc * dc) / 2.0f;
      }
    }
  }
  return maps;
}

}  // namespace

constinit const SlowSyncGainMaps kSlowSyncGainMaps = MakeGainMaps();

constinit const uint32_t kUnifiedBracketingTableType[kUnifiedBracketingChannels] = {10, 11, 12, 12,
                                                                                    13};
