// The engine's intake: where the frame's statistics lie, the raw-histogram means, the lux of the
// scene, the tuning curves, and the face data that the filter hands over.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"

namespace q6isp {
namespace {
// Turns one frame's statistics block into pointers, raw-histogram means and scene lux, and takes
// in face data. SetStats comes first: it keeps pointers into the caller's block, not copies, so
// the block must stay valid while the other methods read it. ProcessRawHistogram and
// EstimateCurrentSceneLuxLevel then work from those pointers and store their results in members;
// the lux step also needs the frame inputs and the sensor clock. The curve evaluation and
// SetFaceData do not depend on the block.
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAWBAFELite";

// The section sizes and the gap are in bytes. The raw section, for instance, is four histograms of
// 256 words of four bytes, 4096 in all, as ProcessRawHistogram reads it.
constexpr uint32_t kChromaSectionSize = 16384;
constexpr uint32_t kSideSectionSize = 3072;
constexpr uint32_t kRawSectionSize = 4096;
constexpr uint32_t kWindowGap = 4736;
constexpr uint32_t kImplausibleSum = 1u << 30;
constexpr size_t kMaxTiles = 512;

// Face descriptor words the engine keeps: the frame size and the face count.
constexpr size_t kDescriptorWidth = 16;
// These are byte offsets into the descriptor, not word indexes.
constexpr size_t kDescriptorHeight = 20;
constexpr size_t kDescriptorFaceCount = 24;
constexpr size_t kFaceStride = 104;

// Copies the bytes, so the address needs no alignment and no aliasing rule is broken.
uint32_t Word32(const std::byte* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
}  // namespace

void CAWBAFE::SetStats(const _FE_3A_Stats_Q8* first, const _FE_3A_Stats_Q8* second) {
  stats = first;
  stats2 = second;
  // Cleared before the null test, so that a null block leaves no pointer into the previous frame.
  tileStats = nullptr;
  windowStats = nullptr;
  chromaHistStats = nullptr;
  rawHistStats = nullptr;
  if (first == nullptr) return;
  const auto* block = reinterpret_cast<const std::byte*>(first);
  const std::byte* area = block + uint32_t{first->miscAreaOffset};
  // A section that is switched off takes no room, so its length counts as 0 and the later ones
  // move up.
  const uint32_t a = first->lumaRowSumEnable != 0 ? uint32_t{first->lumaRows} : 0;
  const uint32_t c = first->lumaColumnSumEnable != 0 ? uint32_t{first->lumaColumns} : 0;
  const bool chroma = first->colorHistEnable != 0;
  const bool s1 = first->hist0Enable != 0;
  const bool s2 = first->hist0BEnable != 0;
  const bool raw = first->hist1Enable != 0;
  const std::byte* sections = area + a + c;
  tileStats = reinterpret_cast<const _TILE_Stat_Elem*>(block + uint32_t{first->tileAreaOffset});
  if (chroma) chromaHistStats = reinterpret_cast<const uint32_t*>(sections);
  // Only the chroma and first side sections count towards this offset; the second side section
  // counts only towards the windows below. With all four enabled, the raw histograms start at
  // 16384 + 3072 = 19456 and the windows at 4736 + 16384 + 2 * 3072 + 4096 = 31360 bytes past
  // sections.
  const std::byte* rawSection =
      sections + (chroma ? kChromaSectionSize : 0) + (s1 ? kSideSectionSize : 0);
  if (raw) rawHistStats = reinterpret_cast<const uint32_t*>(rawSection);
  windowStats = reinterpret_cast<const _AEAWB_Stat_Elem*>(
      sections + kWindowGap + (chroma ? kChromaSectionSize : 0) + (s1 ? kSideSectionSize : 0) +
      (s2 ? kSideSectionSize : 0) + (raw ? kRawSectionSize : 0));
  // Has to come last, as it reads stats and tileStats.
  CheckTiles();
}

// Diagnostic only: it logs suspicious tiles and neither changes nor rejects the statistics.
void CAWBAFE::CheckTiles() const {
  const uint32_t tiles = uint32_t{stats->numTilesX} * stats->numTilesY;
  for (uint32_t i = 0; i < tiles; ++i) {
    const _TILE_Stat_Elem& tile = tileStats[i];
    // The red sum of the first group alone decides; the other sums are printed for context.
    if (uint32_t{tile.red[0]} < kImplausibleSum) continue;
    const auto words = [&tile](int pf) {
      return std::array<int, 4>{
          static_cast<int>(uint32_t{tile.red[pf]}), static_cast<int>(uint32_t{tile.green[pf]}),
          static_cast<int>(uint32_t{tile.blue[pf]}), static_cast<int>(uint32_t{tile.count[pf]})};
    };
    const auto pf0 = words(0);
    const auto pf1 = words(1);
    const auto pf2 = words(2);
    const int n = static_cast<int>(i);
    VRN_ERROR("CAWBAFE::SetStats TileNo=%d PF0 [R G B N]: %d %d %d %d", n, pf0[0], pf0[1], pf0[2],
              pf0[3]);
    VRN_ERROR("CAWBAFE::SetStats TileNo=%d PF1 [R G B N]: %d %d %d %d", n, pf1[0], pf1[1], pf1[2],
              pf1[3]);
    VRN_ERROR("CAWBAFE::SetStats TileNo=%d PF2 [R G B N]: %d %d %d %d", n, pf2[0], pf2[1], pf2[2],
              pf2[3]);
  }
}

void CAWBAFE::ProcessRawHistogram() {
  if (rawHistStats == nullptr) {
    std::fill_n(rawHistMean, 4, 0u);
    return;
  }
  for (int k = 0; k < 4; ++k) {
    // 64 bits are needed: 256 counts of up to 32 bits, weighted by as much as 255, exceed a 32-bit
    // sum.
    uint64_t moment = 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t count;
      std::memcpy(&count, rawHistStats + 256 * k + i, sizeof(count));
      moment += uint64_t{i} * count;
      total += count;
    }
    // The mean bin in 1/256 steps: counts split evenly between bins 10 and 11 give 10.5 * 256 =
    // 2688. A histogram without counts has a total of 0, hence the guarded division.
    rawHistMean[k] = static_cast<uint32_t>(base::DivideOrZero(moment * 256, total));
  }
}

uint16_t CAWBAFE::ComputeAmbientLuxLevel(uint16_t lux) const {
  // Below 2 the change bit of SetFlashStateForHistAWB is clear and the lux passes through. In the
  // call where the flash switches, the lowest of the three values wins: flashLux 5000 and lux 3000
  // give 1490.
  if (flashState < 2) return lux;
  return std::min<uint16_t>({flashLux, lux, uint16_t{1490}});
}

void CAWBAFE::EstimateCurrentSceneLuxLevel() {
  // Returning here, or below when there are no tiles, leaves the lux values of the previous frame
  // in place.
  if (stats == nullptr || tileStats == nullptr) return;
  const sAWBFrameInputs& in = frameIn;
  const uint32_t base = static_cast<uint32_t>(int32_t{in.luxBase});
  const uint32_t g1 = in.luxGain[0];
  const uint32_t g2 = in.luxGain[1];
  const uint32_t fR =
      (((((base * in.luxWBGain[0]) >> 13) * g1) >> 8) * g2 >> 8) * in.luxChannelGain[0] >> 14;
  // Green has no white-balance gain. The shift by 7 and the 24-bit mask give what the red and blue
  // formulas yield for a gain of 16384, including their 32-bit wrap. With base 1000, both luxGain
  // values 256 and the other gains 16384, all three factors are 2000.
  const uint32_t fG = ((((base * g1) >> 7) & 0xFFFFFF) * g2 >> 8) * in.luxChannelGain[1] >> 14;
  const uint32_t fB =
      (((((base * in.luxWBGain[1]) >> 13) * g1) >> 8) * g2 >> 8) * in.luxChannelGain[2] >> 14;
  // The cap matches the size of the local array below.
  const uint32_t n = std::min<uint32_t>(kMaxTiles, uint32_t{stats->numTilesX} * stats->numTilesY);
  if (n == 0) return;
  int32_t values[kMaxTiles];
  for (uint32_t i = 0; i < n; ++i) {
    const _TILE_Stat_Elem& tile = tileStats[i];
    const uint64_t count = tile.count[0];
    const uint64_t sum =
        (uint64_t{tile.red[0]} * fR + uint64_t{tile.green[0]} * fG + uint64_t{tile.blue[0]} * fB) >>
        10;
    values[i] = static_cast<int32_t>(base::DivideOrZero(sum, count));
  }
  std::sort(values, values + n, [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
  });
  // Lower and upper quartile by position, which relies on the sort above: 256 tiles give indexes
  // 63 and 191.
  const int32_t low = values[(n - 1) / 4];
  const int32_t high = values[(n - 1) * 75 / 100];
  // Leaves out as many of the brightest tiles as the shorter side of the grid has, so small
  // highlights do not lift the mean: a 16 x 16 grid averages its 240 darkest. At least one tile
  // remains.
  const uint32_t meanCount =
      std::max<int64_t>(1, int64_t{n} - std::min<int64_t>(stats->numTilesX, stats->numTilesY));
  int64_t sum = 0;
  for (uint32_t i = 0; i < meanCount; ++i) sum += values[i];
  const double mean = static_cast<double>(sum) / meanCount;
  const uint64_t exposure = in.exposureProduct;
  const auto lux = [&](double v) -> double {
    if (exposure == 0) return 0.0;
    const double scaled = v *
                          std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(in.luxShift, 2047))) *
                          int32_t{in.luxCalMultiplier} * static_cast<double>(sensorClockFreq) /
                          (static_cast<double>(exposure) * 100000.0);
    // luxScale has 256 as 1.0, and the value is floored before and after scaling: 100.7 with a
    // scale of 384 gives 150.
    return std::min(65535.0, std::floor(std::floor(scaled) * uint16_t{in.luxScale} / 256.0));
  };
  luxEstimate = static_cast<float>(lux(mean));
  sceneLux = base::SaturateCast<uint16_t>(std::round(lux(mean)));
  sceneLuxLow = base::SaturateCast<uint16_t>(lux(low));
  sceneLuxHigh = base::SaturateCast<uint16_t>(lux(high));
}

float CAWBAFE::calculateWeightFromTuningTable(const sTuningCurvePoint& curve, uint32_t v) {
  // At least two points are taken, so that the segment from i - 1 to i exists.
  const uint32_t n = std::clamp<uint32_t>(curve.count, 2, sTuningCurvePoint::kMaxPoints);
  // Finds the segment around v. With x = 5, 10, 30, 100 and y = 313, 341, 392, 455, v = 20 stops
  // at i = 2, so t is 0.5, y is 366.5 and the weight about 1.43. Outside the curve, the clamp on t
  // holds the first or last y.
  uint32_t i = 1;
  while (i < n - 1 && curve.x[i] <= v) ++i;
  const float x0 = static_cast<float>(curve.x[i - 1]);
  const float x1 = static_cast<float>(curve.x[i]);
  const float t = std::clamp(awb::DivideOrZero(static_cast<float>(v) - x0, x1 - x0), 0.0f, 1.0f);
  const float y =
      t * static_cast<float>(curve.y[i]) + (1.0f - t) * static_cast<float>(curve.y[i - 1]);
  return std::max(0.0f, y / 256.0f);
}

void CAWBAFE::SetFaceData(const sCIspFDProcDescr* descriptor, const sCIspFDProcFaceDescr* faces) {
  if (descriptor == nullptr) return;
  const auto* bytes = reinterpret_cast<const std::byte*>(descriptor);
  std::memcpy(work->descriptor, bytes, fdAWBMetaData::kDescriptorSize);
  const uint32_t count = Word32(bytes + kDescriptorFaceCount);
  // Stored before the early return, so a frame without faces resets the count, while the frame
  // size and boxes keep their earlier contents.
  work->faceCount = count;
  if (count == 0 || faces == nullptr) return;
  work->frameWidth = static_cast<uint16_t>(Word32(bytes + kDescriptorWidth));
  work->frameHeight = static_cast<uint16_t>(Word32(bytes + kDescriptorHeight));
  const auto* face = reinterpret_cast<const std::byte*>(faces);
  // faceCount keeps the descriptor's own number, which can be larger than the number of boxes
  // copied here.
  const uint32_t kept = std::min<uint32_t>(count, fdAWBMetaData::kFaces);
  for (uint32_t i = 0; i < kept; ++i) {
    // Only the leading sizeof(sAWBFaceBox) bytes of each 104-byte record are taken.
    std::memcpy(&work->face[i], face + kFaceStride * i, sizeof(sAWBFaceBox));
  }
  // The word after the face count is signed; any negative value becomes the single marker
  // 0xFFFFFFFF.
  const int32_t largest = static_cast<int32_t>(Word32(bytes + kDescriptorFaceCount + 4));
  work->largestFace = largest < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(largest);
}

}  // namespace q6isp
