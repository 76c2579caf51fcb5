// The second adaptive shading stage: the profile set, the thumbnail gain maps, the decision over
// candidate profiles, and the gains that follow the chosen profile.
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "vrn/os/heap.h"

namespace {

using Profile = CAdaptiveLS2::Profile;
using q6isp::wire::sALS2ProfileSet;

// Turns a two-basis description of illuminant profiles into thumbnail-sized gain maps, and samples
// the gains in force at the same thumbnail cells. SetCameraChannel lays down the grid nodes and
// picks a set, which ProfileSet may replace with a checked host set. prepareThumbnailGainMaps then
// runs calcGainMap for each profile and prepares the grid-to-thumbnail weights that getInvThumbMap
// uses later, so it has to run before that call. All resampling is split in two: a prepare step
// stores an index and fraction per axis, and an interp2 step applies them to a red and a blue map
// together.
constexpr float kUnityGain = 32768.0f;

template <typename T>
T* HeapArray(size_t count) {
  return static_cast<T*>(_vrnMalloc(count * sizeof(T)));
}

uint16_t Round16(float value) { return base::SaturateCast<uint16_t>(value + 0.5f); }

}  // namespace

// The six heap buffers belong to this object and are released in the destructor. activeSet points
// at a built-in set from the start, so Set() can dereference it before the host sends anything;
// hostSet stays null to mark that case.
CAdaptiveLS2::CAdaptiveLS2()
    : thumbMapR(HeapArray<uint16_t>(kProfiles * kThumbCells)),
      thumbMapB(HeapArray<uint16_t>(kProfiles * kThumbCells)),
      scratchR(HeapArray<float>(kThumbCells)),
      scratchB(HeapArray<float>(kThumbCells)),
      inverseThumbR(HeapArray<float>(kThumbCells)),
      inverseThumbB(HeapArray<float>(kThumbCells)) {
  profileHistory.fill(0xFFFF);
  std::fill_n(inverseThumbR, kThumbCells, kUnityGain);
  std::fill_n(inverseThumbB, kThumbCells, kUnityGain);
  activeSet = &kALS2BuiltInSets[0];
}

CAdaptiveLS2::~CAdaptiveLS2() {
  _vrnFree(inverseThumbB);
  _vrnFree(inverseThumbR);
  _vrnFree(scratchB);
  _vrnFree(scratchR);
  _vrnFree(thumbMapB);
  _vrnFree(thumbMapR);
}

// Works on a copy of the stamps, so reading the state changes nothing. Slot 0 is replaced by the
// present frame, and each age counts from slot 15: with frame 500 and an oldest stamp of 380,
// ages[0] is 120 and ages[15] is 0. The unsigned subtraction stays right when the counter wraps.
void CAdaptiveLS2::getALS2state(q6isp::wire::sALS2state* state) {
  std::array<uint32_t, 16> stamps = decisionStamps;
  stamps[0] = frameCounter;
  for (size_t i = 0; i < 16; ++i) {
    state->profileHistory[i] = profileHistory[i];
    state->ages[i] = static_cast<int16_t>(stamps[i] - stamps[15]);
  }
  state->method = method;
}

void CAdaptiveLS2::SetCameraChannel(uint32_t channel, uint16_t width, uint16_t height,
                                    uint16_t spacingX, uint16_t spacingY, uint16_t cols,
                                    uint16_t rows) {
  calibWidth = width;
  calibHeight = height;
  // The counts are limited to the array sizes because the loops below write nodeX and nodeY by
  // them. Nodes lie two spacings apart, measured from the first one: a spacing of 64 puts them at
  // 0, 128, 256.
  grid = {.cols = std::min<uint16_t>(cols, kCols),
          .rows = std::min<uint16_t>(rows, kRows),
          .stepX = static_cast<uint16_t>(2 * spacingX),
          .stepY = static_cast<uint16_t>(2 * spacingY)};
  for (size_t c = 0; c < grid.cols; ++c) nodeX[c] = static_cast<uint16_t>(c * grid.stepX);
  for (size_t r = 0; r < grid.rows; ++r) nodeY[r] = static_cast<uint16_t>(r * grid.stepY);
  gainCols = grid.cols;
  gainRows = grid.rows;
  gainX = nodeX;
  // A host set outranks the built-in ones, so a channel change must not displace it.
  if (hostSet == nullptr) activeSet = &kALS2BuiltInSets[channel == 0 ? 0 : 1];
}

// Returns null for an acceptable set. The order matters: the counts are bounded first, because the
// loops after them index the lists by those counts. A list may hold more entries than there are
// profiles, since repeats are allowed.
const char* CAdaptiveLS2::CheckProfileSet(const ProfileSetRecord& set) {
  const size_t profiles = set.profileCount;
  if (profiles == 0 || profiles > kProfiles) return "profile count outside 1-63";
  if (set.defaultCount > profiles || set.list1Count > kProfiles || set.list2Count > kProfiles) {
    return "candidate count above the profiles";
  }
  for (size_t i = 0; i < set.list1Count; ++i) {
    if (set.list1[i] >= profiles) return "list 1 names a missing profile";
  }
  for (size_t i = 0; i < set.list2Count; ++i) {
    if (set.list2[i] >= profiles) return "list 2 names a missing profile";
  }
  if (set.mapCols != ProfileSetRecord::kMapCols || set.mapRows != ProfileSetRecord::kMapRows) {
    return "map is not 65 x 49";
  }
  // Strictly rising positions are what the resampling relies on: the binary search needs sorted
  // input, and two equal neighbours would leave a zero span to divide by.
  for (size_t i = 1; i < ProfileSetRecord::kMapCols; ++i) {
    if (set.mapX[i] <= set.mapX[i - 1]) return "map columns do not increase";
  }
  for (size_t i = 1; i < ProfileSetRecord::kMapRows; ++i) {
    if (set.mapY[i] <= set.mapY[i - 1]) return "map rows do not increase";
  }
  return nullptr;
}

// The record is not copied. hostSet points into the caller's memory, which must stay valid and
// unchanged while the set is in use. A refused set leaves the previous one active.
bool CAdaptiveLS2::ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles) {
  if (profiles == nullptr || CheckProfileSet(profiles->set) != nullptr) return false;
  hostSet = &profiles->set;
  activeSet = hostSet;
  return true;
}

// Only latches the inputs and moves the decision state on; no search happens here.
void CAdaptiveLS2::StatisticsReady(const q6isp::sMetaData* meta) {
  decisionState = kStatisticsReady;
  statisticsSeen = 1;
  searchValue = meta->toneShading.lensShadingSearchValue;
  searchGain = meta->toneShading.exposureGainC;
}

// The interp2 family.

void CAdaptiveLS2::interp2_prepare_uint16(const uint16_t* src, size_t n, const uint16_t* dst,
                                          size_t m, Axis& axis) {
  // For each destination, index is the source node on its right and fraction the way from the left
  // node. With sources 0, 128, 256, a destination of 64 gives index 1 and 0.5. One of 300 is held
  // to index 2 and gets about 1.34, so positions outside the sources extrapolate. At least two
  // sources are needed, because src[i] and src[i - 1] are both read.
  for (size_t j = 0; j < m && j < axis.index.size(); ++j) {
    size_t i = 1;
    if (n > 2) {
      // The first source position above the destination, between 1 and n - 1.
      i = static_cast<size_t>(std::upper_bound(src, src + n, dst[j]) - src);
      i = std::clamp<size_t>(i, 1, n - 1);
    }
    axis.index[j] = static_cast<uint16_t>(i);
    const float span = static_cast<float>(src[i]) - static_cast<float>(src[i - 1]);
    axis.fraction[j] =
        base::DivideOrZero(static_cast<float>(dst[j]) - static_cast<float>(src[i - 1]), span);
  }
}

void CAdaptiveLS2::interp2_prepare(const uint16_t* src, size_t n, const uint16_t* dst, size_t m,
                                   Axis& axis) {
  interp2_prepare_uint16(src, n, dst, std::min(m, kThumbCols), axis);
}

void CAdaptiveLS2::interp2_uint16(const uint16_t* srcA, const uint16_t* srcB, size_t srcCols,
                                  const uint16_t*, const uint16_t*, const Resampling& r,
                                  size_t cols, size_t rows, uint16_t* outA, uint16_t* outB) {
  // Blends along the row above and the row below, then between them. Each row result is rounded
  // and held to 16 bits before the vertical blend, so 100 and 103 at fraction 0.5 enter it as 102,
  // and extrapolation cannot leave the 16-bit range.
  const auto one = [&](const uint16_t* src, size_t x, size_t y) {
    const size_t i = r.cols.index[x];
    const size_t j = r.rows.index[y];
    const auto at = [&](size_t row, size_t col) {
      return static_cast<float>(src[row * srcCols + col]);
    };
    const float fx = r.cols.fraction[x];
    const float top =
        static_cast<float>(Round16(at(j - 1, i - 1) + (at(j - 1, i) - at(j - 1, i - 1)) * fx));
    const float bottom = static_cast<float>(Round16(at(j, i - 1) + (at(j, i) - at(j, i - 1)) * fx));
    return Round16(top + (bottom - top) * r.rows.fraction[y]);
  };
  for (size_t y = 0; y < rows; ++y) {
    for (size_t x = 0; x < cols; ++x) {
      outA[y * cols + x] = one(srcA, x, y);
      outB[y * cols + x] = one(srcB, x, y);
    }
  }
}

void CAdaptiveLS2::interp2_float(const float* srcA, const float* srcB, size_t srcCols,
                                 const uint16_t*, const uint16_t*, const Resampling& r, size_t cols,
                                 size_t rows, float* outA, float* outB) {
  // The same two-step blend without rounding or limits, so extrapolated values may pass the source
  // values.
  const auto one = [&](const float* src, size_t x, size_t y) {
    const size_t i = r.cols.index[x];
    const size_t j = r.rows.index[y];
    const auto at = [&](size_t row, size_t col) { return src[row * srcCols + col]; };
    const float fx = r.cols.fraction[x];
    const float top = at(j - 1, i - 1) + (at(j - 1, i) - at(j - 1, i - 1)) * fx;
    const float bottom = at(j, i - 1) + (at(j, i) - at(j, i - 1)) * fx;
    return top + (bottom - top) * r.rows.fraction[y];
  };
  for (size_t y = 0; y < rows; ++y) {
    for (size_t x = 0; x < cols; ++x) {
      outA[y * cols + x] = one(srcA, x, y);
      outB[y * cols + x] = one(srcB, x, y);
    }
  }
}

void CAdaptiveLS2::calcGainMap(int p, const sALSDecomp* red, const sALSDecomp* blue, uint16_t cols,
                               uint16_t rows, const uint16_t* posX, const uint16_t* posY,
                               uint16_t* outR, uint16_t* outB) {
  // An index outside the active set leaves both outputs untouched.
  if (p < 0 || p >= static_cast<int>(std::min<size_t>(Set().profileCount, kProfiles))) return;
  // Each cell is the profile's base plus two basis maps weighted by the profile's coefficients, in
  // fixed point with 47 fractional bits. The products stay in 128 bits until the final shift.
  // Adding 2^46 first rounds to nearest: a sum worth 1.5 becomes 2. The result is then limited to
  // 0-65535.
  const auto decode = [p](const sALSDecomp& d, uint16_t* out) {
    const __int128 o = __int128{d.offset} * 65536;
    const __int128 q = d.coefScale.get();
    for (size_t j = 0; j < kMapCells; ++j) {
      const __int128 term1 = (o + __int128{d.map[1][j]} * d.scale) * d.coef[1][p] * q;
      const __int128 term0 = (o + __int128{d.map[0][j]} * d.scale) * d.coef[0][p] * q;
      const __int128 v = d.base[p] + ((term1 + term0 + (__int128{1} << 46)) >> 47);
      out[j] = static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
  };
  // decodedR and decodedB are members used as scratch and overwritten on every call, so calls on
  // one engine must not overlap.
  decode(*red, decodedR.data());
  decode(*blue, decodedB.data());
  const ProfileSetRecord& set = Set();
  uint16_t mapX[ProfileSetRecord::kMapCols];
  uint16_t mapY[ProfileSetRecord::kMapRows];
  for (size_t i = 0; i < ProfileSetRecord::kMapCols; ++i) mapX[i] = set.mapX[i];
  for (size_t i = 0; i < ProfileSetRecord::kMapRows; ++i) mapY[i] = set.mapY[i];
  // The target is recognised by the address of thumbX, not by its contents, so thumbnail callers
  // have to pass that very array.
  Resampling& r = (cols <= kThumbCols && posX == thumbX.data()) ? mapToThumb : mapToGrid;
  interp2_prepare_uint16(mapX, ProfileSetRecord::kMapCols, posX, cols, r.cols);
  interp2_prepare_uint16(mapY, ProfileSetRecord::kMapRows, posY, rows, r.rows);
  interp2_uint16(decodedR.data(), decodedB.data(), ProfileSetRecord::kMapCols, mapX, mapY, r, cols,
                 rows, outR, outB);
}

int CAdaptiveLS2::prepareThumbnailGainMaps(uint16_t width, uint16_t height, uint16_t cellWidth,
                                           uint16_t cellHeight, uint8_t hShift, uint8_t vShift,
                                           uint32_t fullWidth, uint32_t fullHeight) {
  const ThumbGeometry geometry{width,  height, cellWidth, cellHeight,
                               hShift, vShift, fullWidth, fullHeight};
  // The maps are rebuilt only when the geometry changes. A thumbProgress of 65535 marks them
  // complete, and then the call returns at once.
  if (!(geometry == lastGeometry)) {
    lastGeometry = geometry;
    thumbCols =
        static_cast<uint16_t>(std::min<size_t>(base::DivideOrZero(width, cellWidth), kThumbCols));
    thumbRows =
        static_cast<uint16_t>(std::min<size_t>(base::DivideOrZero(height, cellHeight), kThumbRows));
    thumbCells = static_cast<uint16_t>(thumbCols * thumbRows);
    // Gives the cell size on a scale where the shifted full size spans 65536. A cell of 20 with a
    // full width of 1280 and a shift of 1 gives 20 x 65536 / 640 = 2048.
    const auto step = [](uint16_t cell, uint32_t full, uint8_t shift) -> uint32_t {
      const uint32_t scaled = full >> shift;
      return scaled == 65536
                 ? cell
                 : static_cast<uint32_t>(base::DivideOrZero(uint64_t{cell} << 16, scaled));
    };
    const uint32_t stepX = step(cellWidth, fullWidth, hShift);
    const uint32_t stepY = step(cellHeight, fullHeight, vShift);
    // The half step puts each position at its cell's centre: 1024, 3072 and so on for a step of
    // 2048.
    for (size_t c = 0; c < thumbCols; ++c) thumbX[c] = static_cast<uint16_t>(stepX / 2 + c * stepX);
    for (size_t r = 0; r < thumbRows; ++r) thumbY[r] = static_cast<uint16_t>(stepY / 2 + r * stepY);
    thumbProgress = 0;
  } else if (thumbProgress == 65535) {
    return 1;
  }
  const size_t profiles = std::min<size_t>(Set().profileCount, kProfiles);
  for (size_t p = thumbProgress; p < profiles; ++p) {
    // Profiles are packed by the actual cell count, not by 768: a 16 x 12 thumbnail has 192 cells,
    // so profile 3 starts at element 576. Readers must use the same stride.
    calcGainMap(static_cast<int>(p), &Set().red, &Set().blue, thumbCols, thumbRows, thumbX.data(),
                thumbY.data(), thumbMapR + p * thumbCells, thumbMapB + p * thumbCells);
  }
  // These weights depend on the gain grid, so SetCameraChannel has to have filled the nodes and
  // counts beforehand.
  interp2_prepare(gainX.data(), gainCols, thumbX.data(), thumbCols, gridToThumb.cols);
  interp2_prepare(nodeY.data(), gainRows, thumbY.data(), thumbRows, gridToThumb.rows);
  thumbProgress = 65535;
  return 1;
}

void CAdaptiveLS2::getInvThumbMap() {
  // Interpolation needs two nodes each way; with fewer, the earlier contents stay.
  if (gainCols < 2 || gainRows < 2) return;
  // No reciprocal is taken: the buffers receive the applied gains themselves, interpolated at the
  // thumbnail cells.
  interp2_float(appliedR.data(), appliedB.data(), gainCols, gainX.data(), nodeY.data(), gridToThumb,
                thumbCols, thumbRows, inverseThumbR, inverseThumbB);
}
