// The cell kernels' two forms on rows of random samples: the same sums wherever the engine defines
// them alike, and the documented differences where it does not.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"

namespace {

using PDAF::PixelEngine::CellAccumulator;
using PDAF::PixelEngine::SubReader;

/// One row of `n` samples of split layout (pixel pairs, phase triples) or packed records, split
/// at `split` between the units; unit 1 starts at `phase1`.
struct Row {
  int32_t n;
  uint32_t split;
  int32_t phase0 = 0, phase1 = 0;
  std::vector<uint16_t> pixels, phases;

  Row(int32_t samples, uint32_t at, size_t wordsPerPixel, size_t wordsPerPhase, uint64_t seed,
      bool awkward)
      : n(samples), split(at) {
    std::mt19937_64 random(seed);
    pixels.resize(size_t(n) * wordsPerPixel + 8);
    phases.resize(size_t(n) * wordsPerPhase + 8);
    for (uint16_t& p : pixels) p = static_cast<uint16_t>(random());
    for (size_t i = 0; i < phases.size(); ++i) {
      uint16_t word = static_cast<uint16_t>(random());
      const size_t field = i % (wordsPerPhase % 4 == 0 ? 4 : 3);  // Packed: word 3 the value.
      // Without `awkward`: no flag bit 0 (the lane weight rule) and no |p| or |c| of 4096.
      if (!awkward && field == 0) word &= ~1u;
      if (!awkward && field < 2 && (word & 0xFFF8) == 0x8000) word |= 8;
      if (field == 3) word &= 0x0FFF;
      phases[i] = word;
    }
  }
  SubReader Unit(unsigned u, size_t wordsPerPixel, size_t wordsPerPhase) const {
    const uint32_t first = u == 0 ? 0 : split;
    SubReader sub;
    sub.count = u == 0 ? split : static_cast<uint32_t>(n) - split;
    sub.phase = u == 0 ? phase0 : phase1;
    sub.pixels = pixels.data() + first * wordsPerPixel;
    sub.phases = phases.data() + first * wordsPerPhase;
    return sub;
  }
};

using Routine = void (*)(int32_t, uint32_t, int8_t, uint32_t, const SubReader&, const SubReader&,
                         CellAccumulator*, uint32_t&);

void Pairs(int32_t n, uint32_t q, int8_t s, uint32_t, const SubReader& a, const SubReader& b,
           CellAccumulator* c, uint32_t& k) {
  PDAF::PixelEngine::accumulateCellRowPairs(n, q, s, a, b, c, k);
}
void PairsVector(int32_t n, uint32_t q, int8_t s, uint32_t, const SubReader& a, const SubReader& b,
                 CellAccumulator* c, uint32_t& k) {
  PDAF::PixelEngine::accumulateCellRowPairsVector(n, q, s, a, b, c, k);
}
void PackedPairs(int32_t n, uint32_t q, int8_t s, uint32_t, const SubReader& a, const SubReader& b,
                 CellAccumulator* c, uint32_t& k) {
  PDAF::PixelEngine::accumulatePackedCellRowPairs(n, q, s, a, b, c, k);
}
void PackedPairsVector(int32_t n, uint32_t q, int8_t s, uint32_t, const SubReader& a,
                       const SubReader& b, CellAccumulator* c, uint32_t& k) {
  PDAF::PixelEngine::accumulatePackedCellRowPairsVector(n, q, s, a, b, c, k);
}

struct Twins {
  const char* name;
  Routine scalar, vector;
  size_t pixelWords, phaseWords;
};
const Twins kTwins[] = {
    {"split", PDAF::PixelEngine::accumulateCellRow, PDAF::PixelEngine::accumulateCellRowVector, 2,
     3},
    {"packed", PDAF::PixelEngine::accumulatePackedCellRow,
     PDAF::PixelEngine::accumulatePackedCellRowVector, 0, 4},
    {"split pairs", Pairs, PairsVector, 4, 6},
    {"packed pairs", PackedPairs, PackedPairsVector, 0, 8},
};

struct Cells {
  CellAccumulator cell[16] = {};
};

void RunRow(Routine routine, const Row& row, const Twins& twins, uint32_t q, uint32_t toggle,
            Cells& cells, uint32_t& counter) {
  const SubReader u0 = row.Unit(0, twins.pixelWords, twins.phaseWords);
  const SubReader u1 = row.Unit(1, twins.pixelWords, twins.phaseWords);
  routine(row.n, q, 4, toggle, u0, u1, cells.cell, counter);
}

TEST(CellKernels, VectorTwinsGiveTheScalarSums) {
  for (const Twins& twins : kTwins) {
    for (const uint32_t split : {0u, 13u, 40u, 64u}) {
      for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << twins.name << " split " << split << " seed " << seed);
        Row row(64, split, twins.pixelWords, twins.phaseWords, seed, false);
        row.phase0 = 0, row.phase1 = split % 2;  // Unit 1 carries the toggle on.
        Cells scalar, vector;
        uint32_t scalarCount = 0, vectorCount = 0;
        RunRow(twins.scalar, row, twins, 5, 1, scalar, scalarCount);
        RunRow(twins.vector, row, twins, 5, 1, vector, vectorCount);
        EXPECT_EQ(std::memcmp(&scalar, &vector, sizeof(Cells)), 0);
        EXPECT_EQ(scalarCount, 64u);
        EXPECT_EQ(vectorCount, 64u);
      }
    }
  }
}

/// A single packed record {phase word, class word, count word, value}.
std::vector<uint16_t> Record(uint16_t phaseWord, uint16_t classWord, uint16_t countWord) {
  return {phaseWord, classWord, countWord, 100, 0, 0, 0, 0};
}

CellAccumulator One(Routine routine, const std::vector<uint16_t>& record) {
  SubReader unit0;
  unit0.count = 1, unit0.phase = 0, unit0.phases = record.data();
  const SubReader unit1;
  CellAccumulator cell[1] = {};
  uint32_t counter = 0;
  routine(1, 1, 4, 0, unit0, unit1, cell, counter);
  return cell[0];
}

TEST(CellKernels, DocumentedDifferencesOfTheVectorForm) {
  const Routine scalar = PDAF::PixelEngine::accumulatePackedCellRow;
  const Routine vector = PDAF::PixelEngine::accumulatePackedCellRowVector;
  // Flag bit 0 with a count field of 3: phase sums in the scalar form, bin 7 + 0 with weight 3 in
  // the vector one (p = 1, c = 1, class 0).
  const auto flagged = Record(1 << 3 | 1, 1 << 3, 0x100 | 3);
  EXPECT_EQ(One(scalar, flagged).phases[0].count, 1u);
  EXPECT_EQ(One(scalar, flagged).bins[7].count.get(), 0u);
  EXPECT_EQ(One(vector, flagged).phases[0].count, 0u);
  EXPECT_EQ(One(vector, flagged).bins[7].count.get(), 3u);
  // |c| = 4096 in class 0: m is 0 in the scalar form and 32767 in the vector one.
  const auto wide = Record(8 << 3, 0x8000, 0xFF0 | 1);
  EXPECT_EQ(One(scalar, wide).bins[0].magnitude.get(), 0u);
  EXPECT_GT(One(vector, wide).bins[0].magnitude.get(), 0u);
  // Flag bit 0 with a zero count field goes to the phase sums in both.
  const auto empty = Record(1 << 3 | 1, 1 << 3, 0x100);
  EXPECT_EQ(One(scalar, empty).phases[0].count, 1u);
  EXPECT_EQ(One(vector, empty).phases[0].count, 1u);
}

TEST(CellKernels, SampleRoutes) {
  const Routine scalar = PDAF::PixelEngine::accumulatePackedCellRow;
  // Flag bit 2: only the intensity sums.
  const CellAccumulator skipped = One(scalar, Record(4 | 5 << 3, 1 << 3, 0x101));
  EXPECT_EQ(skipped.sampleCount, 1u);
  EXPECT_EQ(skipped.intensitySum.get(), 105u);  // value + p, phase 0.
  EXPECT_EQ(skipped.phases[0].count, 0u);
  for (const auto& bin : skipped.bins) EXPECT_EQ(bin.count.get(), 0u);
  // Flag bit 1: class 6 reaches bin 5 (folded, opposite signs); class 5 goes to the phase sums.
  EXPECT_EQ(One(scalar, Record(2 | 5 << 3, static_cast<uint16_t>(-1 << 3 | 6), 0x101))
                .bins[5]
                .count.get(),
            2u);
  EXPECT_EQ(One(scalar, Record(2 | 5 << 3, 1 << 3 | 5, 0x101)).phases[0].count, 1u);
  // A worked sample: p = 100, c = 50, class 0, count 1, v = 10: n' = 2, m = 400,
  // P = (1 * 10 * 400) >> 15 = 0, so only the count lands (bin 7).
  const CellAccumulator worked = One(scalar, Record(100 << 3, 50 << 3, 10 << 4 | 1));
  EXPECT_EQ(worked.bins[7].count.get(), 2u);
  EXPECT_EQ(worked.bins[7].magnitude.get(), 0u);
  // v = 4095, c = 1024: m = 8192, P = (4095 * 8192) >> 15 = 1023, s = min(32767, 16368) = 16368;
  // magnitude (16368 * 8192) >> 15 = 4092, phase term with |p|' = 800: (16368 * 800) >> 15 = 399.
  const CellAccumulator strong = One(scalar, Record(100 << 3, 1024 << 3, 0xFFF1));
  EXPECT_EQ(strong.bins[7].magnitude.get(), 4092u);
  EXPECT_EQ(strong.bins[7].phase.get(), 399u);
}

TEST(CellKernels, GainMismatchNeedsSixtyFiveSamples) {
  PDAF::PixelEngine::ChannelSums sums{};
  sums.count[0] = 64, sums.sumA[0] = 110, sums.sumB[0] = 100;
  EXPECT_EQ(PDAF::PixelEngine::maxChannelGainMismatch(0, sums), -1.0f);
  sums.count[0] = 65;
  EXPECT_NEAR(PDAF::PixelEngine::maxChannelGainMismatch(0, sums), 0.1f, 1e-6);
  sums.count[1] = 65, sums.sumA[1] = 80, sums.sumB[1] = 100;
  EXPECT_NEAR(PDAF::PixelEngine::maxChannelGainMismatch(0, sums), 0.2f, 1e-6);
  EXPECT_NEAR(PDAF::PixelEngine::maxChannelGainMismatch(2, sums), 0.1f, 1e-6);  // H0 alone.
  EXPECT_EQ(PDAF::PixelEngine::maxChannelGainMismatch(5, sums), -1.0f);
}

}  // namespace
