// The helpers of the common controller that read the encoding parameters, apart from the
// controller's task so that they are tested alone.
#include <array>

#include "cendro2/flow/CCENDROCommonController.h"

namespace cendro {
namespace {

/// For each byte of the count bitmap (four two-bit counters), how many pass each counting mode.
struct CountTables {
  std::array<std::array<uint8_t, 256>, 3> passing;
};
constexpr CountTables MakeCountTables() {
  CountTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned pair = 0; pair < 4; ++pair) {
      const unsigned counter = (byte >> (2 * pair)) & 3;
      tables.passing[0][byte] += counter != 0;
      tables.passing[1][byte] += (counter & 2) != 0;
      tables.passing[2][byte] += counter == 3;
    }
  }
  return tables;
}
constexpr CountTables kCountTables = MakeCountTables();

}  // namespace

uint32_t CCENDROCommonController::CalcAccumCPB0CntNMbs(const sCommonParams& parameters) {
  const uint32_t mode = parameters.cbp0_count_mode;
  if (mode < 1 || mode > 3) return 0;
  const auto& table = kCountTables.passing[mode - 1];
  const StaticAreaState& area = parameters.static_area;
  uint32_t rows = parameters.pic_height_in_mbs;
  if (parameters.field_pictures) rows = (rows + 1) / 2;
  const uint32_t words_per_row = area.words_per_row[1];
  uint32_t count = 0;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < words_per_row; ++column) {
      const size_t index = size_t{row} * words_per_row + column;
      if (index >= area.counts.size() || column >= area.column_mask.size()) return count;
      const uint64_t word = area.counts[index] & area.column_mask[column];
      for (unsigned byte = 0; byte < 8; ++byte) count += table[(word >> (8 * byte)) & 0xFF];
    }
  }
  return count;
}

bool CCENDROCommonController::IsPerMbStatsLumaVarEnForCurFrame(const sCommonParams& parameters,
                                                               bool force) {
  if (force) return true;
  const uint32_t context = parameters.pipe_context_id % kFrameContexts;
  const uint8_t mode = parameters.luma_variance_mode[context];
  const bool collecting = mode != 0 && mode != 3;
  if (parameters.per_mb_luma_variance_first) return collecting;
  return parameters.per_mb_luma_variance_second && !parameters.luma_variance_excluded[context] &&
         collecting;
}

}  // namespace cendro
