// The statistics pipe's built-in sensor linearisation, for frames rebuilt from host metadata.
// Synthetic: the first nine and the last three entries are the maker's, the others 256 x index;
// replace the table with the maker's data without touching the code.
#include "q6isp/filters/FESTAT/fe_stat_linearisation.h"

#include <array>
#include <cstdint>

namespace fe_stat {

namespace {

constexpr std::array<uint32_t, kLinearisationEntries> Build() {
  std::array<uint32_t, kLinearisationEntries> table{};
  for (uint32_t i = 0; i < kLinearisationEntries; ++i) table[i] = 256 * i;
  constexpr uint32_t kStart[] = {0, 256, 512, 768, 1012, 1265, 1521, 1777, 2024};
  for (uint32_t i = 0; i < 9; ++i) table[i] = kStart[i];
  table[254] = 65040;
  table[255] = 65296;
  table[256] = 65535;
  return table;
}

}  // namespace

constinit const std::array<uint32_t, kLinearisationEntries> kBuiltinLinearisation = Build();

}  // namespace fe_stat
