// The focus engine's per-frame inputs: where the focus records lie in the statistics, the
// window fields it copies, and the base window score (the sum of two filter outputs over a
// window's area, weight-averaged over the active windows).
#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/wire/host_metadata.h"

using q6isp::_FE_3A_Stats_Q8;
using q6isp::sAFIntegralCell;
using q6isp::sAFWindowStats;

namespace {

/// The statistics areas ahead of the focus window records, by the header's presence words.
uint32_t AreasBeforeFocusRecords(const _FE_3A_Stats_Q8& s) {
  // An optional area counts only when the low 16 bits of its enable word are non-zero, so the
  // offset moves with the header. With just the colour histogram and histogram 0 present it is
  // 4736 + 16384 + 3072 = 24192 bytes.
  constexpr uint32_t kFixedAreas = 4736;
  constexpr uint32_t kChromaHistogram = 16384;
  constexpr uint32_t kHistogram = 3072;
  constexpr uint32_t kRawHistograms = 4096;
  uint32_t bytes = kFixedAreas;
  if (static_cast<int16_t>(s.lumaRowSumEnable.get()) != 0) bytes += s.lumaRows;
  if (static_cast<int16_t>(s.lumaColumnSumEnable.get()) != 0) bytes += s.lumaColumns;
  if (static_cast<int16_t>(s.colorHistEnable.get()) != 0) bytes += kChromaHistogram;
  if (static_cast<int16_t>(s.hist0Enable.get()) != 0) bytes += kHistogram;
  if (static_cast<int16_t>(s.hist0BEnable.get()) != 0) bytes += kHistogram;
  if (static_cast<int16_t>(s.hist1Enable.get()) != 0) bytes += kRawHistograms;
  return bytes;
}

/// The AE/AWB element and the floating windows come before the 16 focus records.
constexpr uint32_t kFloatingWindowArea = 768;

// The result points into the statistics buffer itself, so it is usable only while that buffer is.
const sAFWindowStats* FocusRecords(const _FE_3A_Stats_Q8* s) {
  if (s == nullptr) return nullptr;
  const auto* base = reinterpret_cast<const std::byte*>(s);
  return reinterpret_cast<const sAFWindowStats*>(base + s->miscAreaOffset +
                                                 AreasBeforeFocusRecords(*s) + kFloatingWindowArea);
}

const sAFIntegralCell* IntegralImage(const _FE_3A_Stats_Q8* s) {
  if (s == nullptr) return nullptr;
  const auto* base = reinterpret_cast<const std::byte*>(s);
  return reinterpret_cast<const sAFIntegralCell*>(base + s->afTileAreaOffset);
}

}  // namespace

// Must run before ComputeWeightedAFScore, which reads stats and afWindowStats. primary is
// dereferenced and must not be null; second may be null and then leaves both second pointers null.
void CAFAFE::SetStats(const _FE_3A_Stats_Q8* primary, const _FE_3A_Stats_Q8* second) {
  stats = primary;
  secondStats = second;
  afWindowStats = FocusRecords(primary);
  secondAfWindowStats = FocusRecords(second);
  numStatsWindows = static_cast<uint8_t>(
      std::count_if(std::begin(primary->afWindowSize), std::end(primary->afWindowSize),
                    [](const auto& size) { return size.get() != 0; }));
  singleWindowIndex = primary->faceAFWindowIndex;
  singleWindowMode = primary->faceSize;
  designatedWindowIndex = static_cast<uint16_t>(primary->floatingAFWindowIndex.get());
  scoreSourceSelect = primary->floatingAFWindowSize;
  // The row goes in the high half and the column in the low half; LatchRegion splits the word
  // again to compare regions.
  singleWindowWord = primary->faceRegionX | (uint32_t{primary->faceRegionY} << 16);
  afTileStats = IntegralImage(primary);
  secondAfTileStats = IntegralImage(second);
}

void CAFAFE::ScoreWindowBase(uint32_t w, sCIspMetaDataSharedAF* host, uint64_t& weightedSum,
                             uint64_t& weightSum, uint64_t& designatedSum,
                             uint32_t& designatedCount) {
  const uint32_t size = stats->afWindowSize[w];
  // In single-window mode only the index decides, so the other windows drop out even when they
  // have a size.
  const bool takesPart = singleWindowMode != 0 ? w == singleWindowIndex : size != 0;
  // Cleared before the early returns, so that skipped and designated windows both stay out of
  // ActiveWeights.
  windowActive[w] = 0;
  if (!takesPart) {
    if (host != nullptr) host->windowScore[w] = 0;
    return;
  }
  // The sum of filter outputs 6 and 7, in 1/16 with the low 12 bits dropped, per pixel.
  const sAFWindowStats& record = afWindowStats[w];
  const uint64_t sum = base::WrappingAdd(record.filterSum[6].get(), record.filterSum[7].get());
  // A sum of 0x123456 becomes 0x12345, then 0x12000 = 73728; over a window 8 wide and 4 high that
  // gives 9216, then 2304. Sums below 0x10000 end as 0.
  uint64_t s = (sum >> 4) & ~uint64_t{0xFFF};
  s = base::DivideOrZero(base::DivideOrZero(s, q6isp::WindowWidth(size)),
                         q6isp::WindowHeight(size));

  const uint16_t designated = static_cast<uint16_t>(stats->floatingAFWindowIndex.get());
  // The designated window is scored apart: it adds to neither the weighted mean nor the packed
  // list, and the host sees 0 for it.
  if (w == designated) {
    designatedWindowScore = s;
    designatedSum += s;
    ++designatedCount;
    if (host != nullptr) host->windowScore[w] = 0;
    return;
  }
  // windowScore is packed by active window, while the host array is indexed by window number. If
  // only windows 2 and 5 are active, their scores land in slots 0 and 1, the same order in which
  // ActiveWeights packs the weights.
  if (numActiveWindows < kAFWindows) windowScore[numActiveWindows++] = s;
  weightedSum += s * windowWeight[w];
  weightSum += windowWeight[w];
  windowActive[w] = 1;
  if (host != nullptr) host->windowScore[w] = s;
}

void CAFAFE::ComputeWeightedAFScore(sCIspMetaDataSharedAF* host, const sMetaData*, bool,
                                    sCIspMetaDataSharedCBAFDebug*, bool, bool) {
  uint64_t weightedSum = 0;
  uint64_t weightSum = 0;
  uint64_t designatedSum = 0;
  uint32_t designatedCount = 0;
  numActiveWindows = 0;
  std::fill(std::begin(windowScore), std::end(windowScore), 0);
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    ScoreWindowBase(w, host, weightedSum, weightSum, designatedSum, designatedCount);
  }
  if (host != nullptr) host->windowScoresValid = 1;
  slaveWindowScore = 0;
  // Scores 100 and 200 with weights 1 and 3 give 700 / 4 = 175.
  weightedScore = base::DivideOrZero(weightedSum, weightSum);
  designatedScore = base::DivideOrZero(designatedSum, designatedCount);
  // FinishScanFrame advances historyCount without an upper limit, so the bound has to be tested
  // here before storing.
  if (historyCount < std::size(weightedScoreHistory)) {
    weightedScoreHistory[historyCount] = weightedScore;
  }
}

// Tells whether the face window is large enough to be judged by focus tiles: its diagonal must
// reach 10.8 tile diagonals. With 16 by 16 cells the limit is about 244.4, so a 200 by 150 window
// (diagonal 250) passes and a 160 by 120 window (diagonal 200) does not.
bool CAFAFE::decideAFTile4FD(bool useTiles) const {
  if (!useTiles || stats == nullptr) return false;
  const q6isp::sAFTileSection& tiles = q6isp::AFTileSection(*stats);
  if (tiles.objectEnable[1] != 1) return false;
  const uint32_t size = stats->faceSize;
  const double width = q6isp::WindowWidth(size);
  const double height = q6isp::WindowHeight(size);
  const double tileWidth = static_cast<uint32_t>(tiles.cellWidth.get());
  const double tileHeight = static_cast<uint32_t>(tiles.cellHeight.get());
  const double windowDiagonal = std::sqrt(width * width + height * height);
  const double tileDiagonal = std::sqrt(tileWidth * tileWidth + tileHeight * tileHeight);
  return windowDiagonal >= 12.0 * 0.9 * tileDiagonal;
}
