// SYNTHETIC DATA. The register defaults of a statistics pipe block, 829 {byte offset, value}
// pairs written into each bank at every reset and resume. The maker's list is not available:
// the rows the statistics filter relies on are kept (the first pixel filter's control 3, the
// word 0x4380, AF window 0's control 0x80000300, the 18-step SLin ramp to 0xFFFF and a gamma
// ramp ending at 0xFFFF); the rest are neutral settings of our own (identity matrices, unit gains,
// linear look-up tables, cleared windows). Replace this file to use other defaults.
#include "q6isp/drivers/FE/Q8/fe_stats_defaults.h"

#include "q6isp/drivers/FE/wire/statistics_pipe.h"

namespace fe_stats {
namespace {

using namespace q6isp::wire::statistics_pipe;

/// Unity in the Q12 matrices and gains.
constexpr uint32_t kOne = 0x1000;
constexpr uint32_t kTableMaximum = 0xFFFF;

class Builder {
 public:
  constexpr void Add(uint32_t word, uint32_t value) { pairs[count++] = {4 * word, value}; }
  /// An index port set to 0, then `entries` values rising linearly from 0 to `top`.
  constexpr void Ramp(uint32_t indexWord, uint32_t dataWord, uint32_t entries, uint32_t top) {
    Add(indexWord, 0);
    for (uint32_t i = 0; i < entries; ++i) Add(dataWord, top * i / (entries - 1));
  }
  constexpr void Fill(uint32_t first, uint32_t words, uint32_t value) {
    for (uint32_t i = 0; i < words; ++i) Add(first + i, value);
  }
  constexpr void Identity(uint32_t first) {
    for (uint32_t i = 0; i < 9; ++i) Add(first + i, i % 4 == 0 ? kOne : 0);
  }

  std::array<DefaultPair, kDefaultCount> pairs{};
  size_t count = 0;
};

constexpr Builder Build() {
  Builder b;
  b.Add(kPfControl, 3);
  b.Add(0x4380 / 4, 0xC350'001E);
  b.Add(kAfControl, 0x8000'0300);
  b.Ramp(kSlinIndex, kSlinData, 18, kTableMaximum);
  b.Ramp(kGammaIndex, kGammaData, 257, kTableMaximum);
  b.Ramp(kAfLutIndex, kAfLutData, 257, 0x1FFFF);
  b.Fill(kPfLuma, 8, 0xFFFF'0000);
  b.Fill(kAwbaeGains, 18, kOne);
  b.Identity(kCcm);
  b.Identity(kCsc);
  b.Identity(kLocalCcm);
  for (uint32_t k = 0; k < 15; ++k) b.Add(kColorHistLuma + k, 256 * (k + 1));
  b.Fill(kHistScale, 3, kOne);
  b.Fill(kHist0BScale, 3, kOne);
  b.Fill(kAfHiirCoef, 6, 0);
  b.Fill(kAfViirCoef, 6, 0);
  b.Fill(kAfHorzCoef, 16, 0);
  b.Fill(kAfBayerYCsc, 3, 0);
  b.Fill(kAfYbpFilter, 4 * kFilterStride, 0);
  b.Fill(kAfCamYbpFilter, 2 * kFilterStride, 0);
  b.Fill(kAfHorzThd, 4, 0);
  b.Fill(kAfYbpThd, 4, 0);
  b.Fill(kAfCamYThd, 2, 0);
  b.Add(kAfHiirThd, 0);
  b.Add(kAfViirThd, 0);
  b.Fill(kAfHorzClip, 4, kTableMaximum);
  b.Add(kAfCamYClip, kTableMaximum);
  b.Add(kAfBayerYClip, kTableMaximum);
  b.Fill(kCscOffset, 3, kCscOffsetBias);
  b.Fill(kAwbaeStart, 8, 0);
  b.Fill(kAwbaeEnd, 8, 0);
  b.Fill(kAfStart, 16, 0);
  b.Fill(kAfEnd, 16, 0);
  for (uint32_t word : {kPfAB, kPfCD, kPfE, kPfF, kPfLow, kPfHigh}) b.Fill(word, 8, 0);
  b.Add(kTileInterval, 0x0010'0010);
  b.Add(kTileFilter, 0);
  b.Add(kLumaSum, 0);
  return b;
}

constexpr Builder kBuilt = Build();
static_assert(kBuilt.count == kDefaultCount);

}  // namespace

constinit const std::array<DefaultPair, kDefaultCount> kDefaults = kBuilt.pairs;

}  // namespace fe_stats
