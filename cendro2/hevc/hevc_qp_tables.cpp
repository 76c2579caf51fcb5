/*
 * Fills the two QP tables by multiplying fixed steps by the caller's scale and writing the results
 * through the register window. Entries from the given count on get a filler instead, so a call
 * writes both tables in full and no older entry survives.
 */
#include "cendro2/hevc/hevc_qp_tables.h"

#include <array>

namespace cendro {
namespace {

constexpr uint32_t kTableB = 0x40;
// The zeros scale to 0, so a count_a above 7 adds no further thresholds.
constexpr std::array<int32_t, 16> kConstantsA = {kQpLutStepsA[0],
                                                 kQpLutStepsA[1],
                                                 kQpLutStepsA[2],
                                                 kQpLutStepsA[3],
                                                 kQpLutStepsA[4],
                                                 kQpLutStepsA[5],
                                                 kQpLutStepsA[6],
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0};
constexpr auto kConstantsB = kQpLutStepsB;
constexpr uint32_t kUnusedB = 0xFFFF;
constexpr uint32_t kEntryMask = 0xFFFFF;

// Rounds to the nearest: 593 at a scale of 2000 gives (1186000 + 512) >> 10 = 1158. The product is
// 64 bits wide; the result is cut to 20 bits, not saturated.
uint32_t Scaled(int64_t constant, uint32_t scale) {
  if (constant < 0) return 0;
  return static_cast<uint32_t>((512 + static_cast<uint64_t>(constant) * scale) >> 10) & kEntryMask;
}

}  // namespace

void generateQpLutVarForHardware(hal::Window tables, uint32_t scale, uint32_t count_a,
                                 uint32_t count_b) {
  for (uint32_t i = 0; i < kConstantsA.size(); ++i)
    tables.write32(4 * i, i < count_a ? Scaled(kConstantsA[i], scale) : 0);
  for (uint32_t i = 0; i < kConstantsB.size(); ++i)
    tables.write32(kTableB + 4 * i, i < count_b ? Scaled(kConstantsB[i], scale) : kUnusedB);
}

}  // namespace cendro
