/*
 * Holds the constant layout of the estimator's counters. Block tables give offsets and run
 * lengths, CountOf totals them at compile time, and kGroups joins a table with its base address,
 * enable register and total.
 */
#include "ombrelfw/bryx/Service/PowerControlService/dpe_groups.h"

namespace ombrel::dpe {
namespace {

// Offsets are in bytes and counters take four, so {0x318, 16} covers 0x40 bytes and ends at 0x358,
// where the next block begins.
constexpr Block kEstPerf[] = {{0x2F8, 2},  {0x300, 2},  {0x308, 2}, {0x310, 2},
                              {0x318, 16}, {0x358, 16}, {0x398, 16}};
constexpr Block kEstPerfNz[] = {{0x3DC, 2},  {0x3E4, 2},  {0x3EC, 2}, {0x3F4, 2},
                                {0x3FC, 16}, {0x43C, 16}, {0x47C, 16}};
constexpr Block kPptPerf[] = {{0x594, 2}, {0x59C, 2}, {0x5A4, 2}, {0x5AC, 2}};
constexpr Block kSysEstPerf[] = {{0x140, 2},  {0x148, 2},  {0x150, 2},  {0x158, 2},  {0x160, 16},
                                 {0x1A0, 16}, {0x1E0, 16}, {0x220, 2},  {0x228, 2},  {0x230, 2},
                                 {0x238, 2},  {0x240, 16}, {0x280, 16}, {0x2C0, 16}, {0x300, 2},
                                 {0x308, 2},  {0x310, 2},  {0x318, 2},  {0x320, 2}};

constexpr uint16_t CountOf(std::span<const Block> blocks) {
  uint16_t count = 0;
  for (const Block& block : blocks) count = static_cast<uint16_t>(count + block.count);
  return count;
}
// The totals 56 + 56 + 8 + 122 make 242, the header's kTotalCounters, so a changed block needs
// both updated.
static_assert(CountOf(kEstPerf) == 56 && CountOf(kEstPerfNz) == 56 && CountOf(kPptPerf) == 8 &&
              CountOf(kSysEstPerf) == 122);

}  // namespace

constinit const Group kGroups[4] = {
    // In GroupIndex order.
    {"est_perf", kEstimatorBase, 0x2F4, 0x7F, kEstPerf, CountOf(kEstPerf)},
    {"est_perf_nz", kEstimatorBase, 0x3D8, 0x7F, kEstPerfNz, CountOf(kEstPerfNz)},
    {"ppt_perf", kEstimatorBase, 0x590, 0xF, kPptPerf, CountOf(kPptPerf)},
    {"sys_est_perf", kSystemBase, 0xC, 0x1, kSysEstPerf, CountOf(kSysEstPerf)},
};

}  // namespace ombrel::dpe
