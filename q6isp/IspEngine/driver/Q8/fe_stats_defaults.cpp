// The statistics pipe's defaults, in list order, at offsets from the pipe's block base: the front
// block's registers 0x498-0x830. Both pipes load the same values at their own base.
#include "q6isp/IspEngine/driver/Q8/fe_stats_defaults.h"

#include <iterator>

namespace stats_pipe {
namespace {

/// A run of consecutive words from `first`, each with its own value or all with the one value.
struct Run {
  uint32_t first;
  unsigned words;
  const uint32_t* values;  ///< Null: every word takes `value`.
  uint32_t value;
};

constexpr uint32_t kFrontCoefficients[] = {0x19B, 0,      0xFE65, 0x36D7, 0xE336, 0,
                                           0x19B, 0x36D7, 0,      0xE336, 0xFE65, 0};
constexpr uint32_t kQuad[] = {0xFC99, 0xFB83, 0xFAB2, 0x1A65, 0xFC99, 0xFB83, 0xFAB2, 0x1A65,
                              0xFC99, 0xFB83, 0xFAB2, 0x1A65, 0xFC99, 0xFB83, 0xFAB2, 0x1A65};
constexpr uint32_t kMatrices[] = {0xECCC, 0,      0x1334, 0xC000, 0,      0x4000, 0xECCC, 0,
                                  0x1334, 0xECCC, 0xC000, 0xECCC, 0,      0,      0,      0x1334,
                                  0x4000, 0x1334, 0x1323, 0x2591, 0x74C,  0xECCC, 0,      0x1334,
                                  0xC000, 0,      0x4000, 0xECCC, 0,      0x1334, 0xECCC, 0xC000,
                                  0xECCC, 0,      0,      0,      0x1334, 0x4000, 0x1334};
constexpr uint32_t kCurve[] = {0x8E0, 0xE60, 0xF20, 0xBA0, 0x6A0, 0x280};
constexpr uint32_t kTaper[] = {0x6B4, 0x5DE, 0x3E9, 0x1F5, 0xB6, 0x2E, 0x7};

constexpr Run kRuns[] = {
    {0x7EC, 6, nullptr, 0xFF9C},
    {0x804, std::size(kFrontCoefficients), kFrontCoefficients, 0},
    {0x498, 16, nullptr, 0x8000'0300},
    {0x4D8, 16, nullptr, 0},
    {0x518, 16, nullptr, 0x0078'00A0},
    {0x558, 1, nullptr, 0},
    {0x55C, 1, nullptr, 0x0080'0080},
    {0x560, 2, nullptr, 0},
    {0x568, 1, nullptr, 0xFFF0},
    {0x56C, 2, nullptr, 1},
    {0x574, 2, nullptr, 0},
    {0x57C, std::size(kQuad), kQuad, 0},
    {0x5BC, std::size(kMatrices), kMatrices, 0},
    {0x658, 1, nullptr, 0x1'0000},
    {0x65C, 1, nullptr, 0},
    {0x660, std::size(kCurve), kCurve, 0},
    {0x678, 1, nullptr, 0},
    {0x67C, 3, nullptr, 1},
    {0x688, std::size(kTaper), kTaper, 0},
    {0x6A4, 2, nullptr, 1},
    {0x6AC, 1, nullptr, 0},
    {0x6B0, 1, nullptr, 7},
    {0x6B4, 14, nullptr, 0},
    {0x7EC, 6, nullptr, 0xFF9C},
    {0x804, std::size(kFrontCoefficients), kFrontCoefficients, 0},
};

constexpr DefaultList Build(uint32_t base) {
  DefaultList list{};
  unsigned pair = 0;
  for (const Run& run : kRuns) {
    for (unsigned i = 0; i < run.words; ++i, ++pair) {
      list[2 * pair] = base + run.first + 4 * i;
      list[2 * pair + 1] = run.values != nullptr ? run.values[i] : run.value;
    }
  }
  return list;
}

constexpr unsigned Pairs() {
  unsigned pairs = 0;
  for (const Run& run : kRuns) pairs += run.words;
  return pairs;
}
static_assert(Pairs() == kDefaultPairs);
static_assert(std::size(kMatrices) == (0x654 - 0x5BC) / 4 + 1);

constexpr DefaultList kPipe0 = Build(0x2'0000);
constexpr DefaultList kPipe1 = Build(0x3'0000);

}  // namespace

const DefaultList& Defaults(uint32_t base) { return base == 0x2'0000 ? kPipe0 : kPipe1; }

}  // namespace stats_pipe
