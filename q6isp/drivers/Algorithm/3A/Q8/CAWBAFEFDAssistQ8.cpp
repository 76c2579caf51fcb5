// Face-assisted white balance: skin points of the faces, mapped through the skin-to-white table
// to a white point, and a white histogram around it added to the chroma histogram with a strength
// that follows how many, how tight and how well-matched the skin points are.
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEFDAssistQ8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace q6isp {
namespace {
// Bin (r, c) of the chroma histogram sits at r * kN + c; whiteHist_ is sized 32 * 32 to match, so
// the two must change together.
constexpr int kN = 32;
// A cell fully covered by one face gains 40 and loses 8 per update: from 0 it goes 40, 72, 104,
// 136, 168, 200 and passes this limit on the sixth. From 255 without faces it is at 199 after
// seven updates and 191 after eight, so a tile can outlast its face for a while.
constexpr uint8_t kProbableFace = 193;

/// Three points (x, weight) of the default configuration, starting at float `first`.
float Curve3(int first, float v) {
  // The middle x picks the segment. With points (0, 1), (2, 0.5), (4, 0), v = 3 falls in the
  // second, t is 0.5 and the result 0.25.
  const float* p = fdAssistedWPConfigDefault + first;
  const int segment = v < p[2] ? 0 : 1;
  const float x0 = p[2 * segment];
  const float y0 = p[2 * segment + 1];
  const float x1 = p[2 * segment + 2];
  const float y1 = p[2 * segment + 3];
  // A segment of zero width would divide by zero, so it yields its first weight; clamping t holds
  // values beyond the end points at the end weights.
  const float t = x1 == x0 ? 0 : std::clamp((v - x0) / (x1 - x0), 0.0f, 1.0f);
  return std::clamp(y0 + (y1 - y0) * t, 0.0f, 1.0f);
}
// Offsets into fdAssistedWPConfigDefault. A curve takes six floats, so the starts lie 6 apart and
// the last curve, floats 32 to 37, ends exactly with the array of 38.
constexpr int kSkinPointCurve = 2;
constexpr int kTableMatchCurve = 8;
constexpr int kCountCurve = 14;
constexpr int kSpreadCurve = 20;
constexpr int kMatchCurve = 26;
constexpr int kOverlapCurve = 32;

// An empty region gives black instead of a division by zero.
sAWBColor MeanOf(uint32_t r, uint32_t g, uint32_t b, uint32_t n) {
  if (n == 0) return {0, 0, 0};
  const float count = static_cast<float>(n);
  return {r / count, g / count, b / count};
}
}  // namespace

CAWBAFEFDAssistQ8::CAWBAFEFDAssistQ8() = default;

void CAWBAFEFDAssistQ8::GetfdWindowRGB(fdAWBMetaData& record, const _AEAWB_Stat_Elem* window,
                                       const _FE_3A_Stats_Q8& header) const {
  record.windowCount = 0;
  if (window == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    if (!header.awbWindowEnable[i]) continue;
    const _AEAWB_Stat_Elem& w = window[i];
    const uint32_t n = w.word[12];
    if (n == 0) continue;
    // Windows are packed from slot 0: if only the second is enabled, its colour lands in
    // windowColor[0].
    record.windowColor[record.windowCount++] = MeanOf(w.word[0], w.word[4], w.word[8], n);
  }
}

void CAWBAFEFDAssistQ8::GetfdTileRGB_fdProbApproach(fdAWBMetaData& record,
                                                    const _TILE_Stat_Elem* tiles) const {
  record.tileCount = 0;
  if (tiles == nullptr) return;
  for (size_t i = 0; i < fdAWBMetaData::kTiles; ++i) {
    const _TILE_Stat_Elem& t = tiles[i];
    // Colours stay at their tile's index, because UpdateFDTileProbTable pairs tileColor[i] with
    // probTable[i / 16][i % 16]. tileCount is thus the number of non-empty tiles, not the end of a
    // packed list.
    record.tileColor[i] = MeanOf(t.red[0], t.green[0], t.blue[0], t.count[0]);
    if (uint32_t{t.count[0]} != 0) ++record.tileCount;
  }
}

// Ages the face map, adds the current faces and rebuilds the candidate list. Window and tile
// colours must be gathered before this call, because the list copies them.
void CAWBAFEFDAssistQ8::UpdateFDTileProbTable(fdAWBMetaData& record, uint32_t statsWidth,
                                              uint32_t statsHeight, uint32_t originX,
                                              uint32_t originY, uint32_t /*tileWidth*/,
                                              uint32_t /*tileHeight*/, uint32_t shiftX,
                                              uint32_t shiftY, uint64_t faceScale,
                                              uint32_t /*frameSize*/) const {
  for (auto& row : record.probTable) {
    for (auto& cell : row) cell = static_cast<uint8_t>(cell > 8 ? cell - 8 : 0);
  }
  record.tableUpdated = 0;
  const uint32_t count = std::min<uint32_t>(record.faceCount, fdAWBMetaData::kFaces);
  // largestFace indexes face[] below, so its "none" value has to be caught here, and zero sizes
  // would be divisors. Without faces the map only ages, but candidates are still drawn from it.
  if (count == 0 || record.largestFace >= fdAWBMetaData::kFaces || statsWidth == 0 ||
      statsHeight == 0) {
    record.updateCounter = 0;
  } else {
    ++record.updateCounter;
    record.tableUpdated = 1;
    const sAWBFaceBox& largest = record.face[record.largestFace];
    const double largestArea = static_cast<double>(largest.width) * largest.height;
    // The low half of faceScale is for x, the high half for y, read as 16.16 fixed point after the
    // shift: 0x00010000 shifted by 1 is 0x8000 / 65536 = 0.5.
    const double scaleX =
        static_cast<double>((faceScale & 0xFFFFFFFF) >> std::min<uint32_t>(shiftX, 31)) / 65536.0;
    const double scaleY =
        static_cast<double>((faceScale >> 32) >> std::min<uint32_t>(shiftY, 31)) / 65536.0;
    const double W = statsWidth;
    const double H = statsHeight;
    for (uint32_t f = 0; f < count; ++f) {
      const sAWBFaceBox& face = record.face[f];
      // Faces under a quarter of the largest area are skipped: against 200 × 200, a 100 × 100 face
      // stays and a 99 × 100 face does not.
      if (static_cast<double>(face.width) * face.height * 4 < largestArea) continue;
      // The inner box in statistics coordinates, from the window's origin and within it.
      const auto inX = [&](double v) { return std::clamp(v * scaleX - originX, 0.0, W); };
      const auto inY = [&](double v) { return std::clamp(v * scaleY - originY, 0.0, H); };
      // A tenth is trimmed from each side. A face wholly outside the window has both ends clamped
      // to the same edge, so its overlap is zero and it adds nothing.
      const double x0 = inX(face.x + 0.1 * face.width);
      const double y0 = inY(face.y + 0.1 * face.height);
      const double x1 = inX(face.x + 0.9 * face.width);
      const double y1 = inY(face.y + 0.9 * face.height);
      const double cx0 = x0 * 16 / statsWidth;
      const double cx1 = x1 * 16 / statsWidth;
      const double cy0 = y0 * 16 / statsHeight;
      const double cy1 = y1 * 16 / statsHeight;
      for (int r = 0; r < 16; ++r) {
        const double oy = std::min<double>(r + 1, cy1) - std::max<double>(r, cy0);
        if (oy <= 0) continue;
        for (int c = 0; c < 16; ++c) {
          const double ox = std::min<double>(c + 1, cx1) - std::max<double>(c, cx0);
          if (ox <= 0) continue;
          // ox and oy are the covered fractions of the cell: half by half adds 0.25 * 40 = 10. The
          // sum is capped as an int before the cast, or overlapping faces would wrap the byte.
          const int add = static_cast<int>(std::lround(ox * oy * 40));
          record.probTable[r][c] =
              static_cast<uint8_t>(std::min(255, record.probTable[r][c] + add));
        }
      }
    }
  }
  uint32_t n = 0;
  for (uint32_t i = 0; i < record.windowCount && n < fdAWBMetaData::kCandidates; ++i) {
    record.candidate[n++] = record.windowColor[i];
  }
  for (size_t i = 0; i < fdAWBMetaData::kTiles && n < fdAWBMetaData::kCandidates; ++i) {
    if (record.probTable[i / 16][i % 16] >= kProbableFace)
      record.candidate[n++] = record.tileColor[i];
  }
  record.candidateCount = n;
}

// Averages the table's whites, weighted by a kernel centred on skin_. The caller sets skin_ first
// and reads the result from white_ and state_.
void CAWBAFEFDAssistQ8::MapSkinColorToWhite_weighted(fdAWBMetaData& record,
                                                     const sAWBSkinToWhiteEntry* table) {
  float sum = 0;
  float wx = 0;
  float wy = 0;
  float nearest = INFINITY;
  for (size_t i = 0; i < kSkinToWhiteEntries; ++i) {
    const float dx = skin_.x - table[i].skinX / 256.0f;
    const float dy = skin_.y - table[i].skinY / 256.0f;
    // Taken before the range test, so minDistance is known even when no entry lies within the
    // kernel.
    nearest = std::min(nearest, std::hypot(dx, dy));
    // The negated form also skips a NaN distance, which must not reach the casts to int.
    if (!(dx > -3 && dx < 3 && dy > -5 && dy < 5)) continue;
    const float gx = dx + 3;
    const float gy = dy + 5;
    // For dx = 0.5, gx is 3.5 and columns 3 and 4 count half each. The cap keeps c + 1 inside the
    // seven columns when dx + 3 rounds up to 6.
    const int c = std::min(5, static_cast<int>(gx));
    const int r = std::min(9, static_cast<int>(gy));
    const float ax = gx - c;
    const float ay = gy - r;
    const float w =
        (1 - ax) * (1 - ay) * fdSkinChistDist[r][c] + ax * (1 - ay) * fdSkinChistDist[r][c + 1] +
        (1 - ax) * ay * fdSkinChistDist[r + 1][c] + ax * ay * fdSkinChistDist[r + 1][c + 1];
    sum += w;
    wx += w * table[i].whiteX / 256.0f;
    wy += w * table[i].whiteY / 256.0f;
  }
  record.minDistance = nearest;
  if (sum <= 0) {
    white_ = {0, 0};
    state_ = 2;
    return;
  }
  white_ = {wx / sum, wy / sum};
  state_ = 0;
}

// The fallback has no range limit: the curve weighs the whole table by distance. It leaves state_
// at 2, so State() still reports that the kernel found no match.
void CAWBAFEFDAssistQ8::MapSkinColorToWhite_probWeighted(fdAWBMetaData& record,
                                                         const sAWBSkinToWhiteEntry* table) {
  float sum = 0;
  float wx = 0;
  float wy = 0;
  float nearest = INFINITY;
  for (size_t i = 0; i < kSkinToWhiteEntries; ++i) {
    // Distances are rounded to whole bins, 2.4 to 2, and so is the minDistance that later sets
    // matchWeight.
    const float d = std::round(
        std::hypot(skin_.x - table[i].skinX / 256.0f, skin_.y - table[i].skinY / 256.0f));
    nearest = std::min(nearest, d);
    const float w = Curve3(kTableMatchCurve, d);
    sum += w;
    wx += w * table[i].whiteX / 256.0f;
    wy += w * table[i].whiteY / 256.0f;
  }
  record.minDistance = nearest;
  white_ = sum > 0 ? sAWBPoint{wx / sum, wy / sum} : sAWBPoint{0, 0};
}

void CAWBAFEFDAssistQ8::calculateWhiteColorHist() {
  std::memset(whiteHist_, 0, sizeof(whiteHist_));
  // Surrounds the 17 by 5 table with zeros, so interpolation fades out at its border instead of
  // reading outside it.
  const auto grid = [](int gy, int gx) -> float {
    if (gy <= 0 || gy >= 18 || gx <= 0 || gx >= 6) return 0.0f;
    return fdWhiteChistDist[gy - 1][gx - 1];
  };
  for (int r = 0; r < kN; ++r) {
    for (int c = 0; c < kN; ++c) {
      // Measured from the bin's centre: with white_.x = 10.5, column 10 gives dx = 3, the table's
      // middle column, and column 13 gives 6 and is skipped.
      const float dx = c + 0.5f - white_.x + 3;
      const float dy = r + 0.5f - white_.y + 9;
      if (dx < 0 || dx >= 6 || dy < 0 || dy >= 18) continue;
      const int gx = static_cast<int>(dx);
      const int gy = static_cast<int>(dy);
      const float ax = dx - gx;
      const float ay = dy - gy;
      const float v = (1 - ax) * (1 - ay) * grid(gy, gx) + ax * (1 - ay) * grid(gy, gx + 1) +
                      (1 - ax) * ay * grid(gy + 1, gx) + ax * ay * grid(gy + 1, gx + 1);
      whiteHist_[r * kN + c] = static_cast<uint32_t>(v);
    }
  }
}

// Reduces the skin points to one smoothed colour, maps it to white, and blends the white histogram
// into `histogram` in place. The skin points must be filled in beforehand.
void CAWBAFEFDAssistQ8::ModifyColorHistogramFD_fdProbApproach(fdAWBMetaData& record,
                                                              const sAWBSkinToWhiteEntry* table,
                                                              uint32_t* histogram,
                                                              uint16_t flashState) {
  const uint32_t n = std::min<uint32_t>(record.skinPointCount, fdAWBMetaData::kCandidates);
  if (n < 2) {
    // Clearing the flag makes the next usable frame start its filters afresh; the histogram is
    // left untouched.
    record.historyFlag = 0;
    record.updateCounter = 0;
    record.appliedStrength = record.targetStrength = record.spread = 0;
    record.skinWeight = 0;
    record.resetWord = 1;
    return;
  }
  sAWBPoint mean{};
  for (uint32_t i = 0; i < n; ++i) {
    mean.x += record.skinPoint[i].x;
    mean.y += record.skinPoint[i].y;
  }
  mean = {mean.x / n, mean.y / n};
  float weightSum = 0;
  sAWBPoint weighted{};
  float sumD = 0;
  float sumD2 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const float d = std::hypot(record.skinPoint[i].x - mean.x, record.skinPoint[i].y - mean.y);
    // Points are weighed by their distance from the plain mean, hence the second pass.
    const float w = Curve3(kSkinPointCurve, d);
    weightSum += w;
    weighted.x += w * record.skinPoint[i].x;
    weighted.y += w * record.skinPoint[i].y;
    sumD += d;
    sumD2 += d * d;
  }
  if (weightSum > 0) weighted = {weighted.x / weightSum, weighted.y / weightSum};
  record.meanSkin = weighted;
  // Sample deviation of the distances: 1, 2, 3 give (14 - 36 / 3) / 2 = 1. Two points are equally
  // far from their mean, so 0 is set directly; the max keeps rounding from giving sqrt a negative
  // value.
  record.spread = n == 2 ? 0.0f : std::sqrt(std::max(0.0f, (sumD2 - sumD * sumD / n) / (n - 1)));
  const bool changing = flashState == 2 || flashState == 3;
  if (changing || !record.historyFlag) {
    record.filteredSkin = weighted;
  } else {
    // A quarter of the new value enters per frame: 8 followed by 12 gives 9.
    record.filteredSkin = {(3 * record.filteredSkin.x + weighted.x) / 4,
                           (3 * record.filteredSkin.y + weighted.y) / 4};
  }
  skin_ = record.filteredSkin;
  MapSkinColorToWhite_weighted(record, table);
  if (state_ == 2) MapSkinColorToWhite_probWeighted(record, table);
  record.frameWhite = white_;
  if (!record.historyFlag || changing) {
    // White moves only on frames whose faces entered the map; otherwise the filtered value is
    // held.
    record.filteredWhite = white_;
  } else if (record.tableUpdated) {
    record.filteredWhite = {(3 * record.filteredWhite.x + white_.x) / 4,
                            (3 * record.filteredWhite.y + white_.y) / 4};
  }
  white_ = record.filteredWhite;
  calculateWhiteColorHist();
  uint64_t W = 0;
  uint64_t H = 0;
  uint64_t O = 0;
  // The totals must be taken before the blend below changes the histogram and its empty bins.
  for (int i = 0; i < kN * kN; ++i) {
    W += whiteHist_[i];
    H += histogram[i];
    if (histogram[i] != 0) O += whiteHist_[i];
  }
  record.totalW = static_cast<uint32_t>(std::min<uint64_t>(W, UINT32_MAX));
  record.totalH = static_cast<uint32_t>(std::min<uint64_t>(H, UINT32_MAX));
  record.totalO = static_cast<uint32_t>(std::min<uint64_t>(O, UINT32_MAX));
  record.overlapShare = static_cast<float>(O) / static_cast<float>(std::max<uint64_t>(W, 1));
  // Scales the addition to the histogram's size: with H = 500, W = 1000 and full weights the
  // target is 0.5, which adds about 500 counts.
  const float ratio = W == 0 ? 0.0f : static_cast<float>(H) / static_cast<float>(W);
  record.countWeight = Curve3(kCountCurve, static_cast<float>(n));
  record.spreadWeight = Curve3(kSpreadCurve, record.spread);
  record.matchWeight = Curve3(kMatchCurve, record.minDistance);
  record.overlapWeight = Curve3(kOverlapCurve, record.overlapShare);
  record.targetStrength =
      record.countWeight * record.spreadWeight * record.matchWeight * record.overlapWeight * ratio;
  // The applied strength moves by at most 1/32 a frame; a restarted history starts from 0.
  const float previous = record.historyFlag ? record.appliedStrength : 0.0f;
  // A rise from 0 to 1 takes 32 frames. A flash change restarts the colour filters but not this
  // ramp.
  float strength = std::clamp(record.targetStrength, previous - 1.0f / 32, previous + 1.0f / 32);
  strength = std::clamp(strength, 0.0f, 1.0f);
  if (strength > 0) {
    for (int i = 0; i < kN * kN; ++i) {
      histogram[i] += static_cast<uint32_t>(strength * static_cast<float>(whiteHist_[i]));
    }
  }
  record.appliedStrength = strength;
  record.skinWeight = strength;
  // Set last, because the steps above still need to know whether a history existed.
  record.historyFlag = 1;
  record.resetWord = 0;
}

}  // namespace q6isp
