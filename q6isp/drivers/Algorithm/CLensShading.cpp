// Profile generation: the grid mapped to the crop, the strength blend, the peak, the colour-ratio
// minima and the normalisation; the flash blend; the split of the adjusted profile.
#include "q6isp/drivers/Algorithm/CLensShading.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::Le;
using q6isp::wire::sLensShadingProfile;

// Builds a shading profile from calibration gain tables and later rescales it. ProfileGeometry
// fits the grid to the crop and fills the header, GenerateLSProfileRow shades each row and reports
// its largest value, and that maximum becomes the peak. UpdateLSColorRatioMinima then reads the
// planes before Normalise rewrites them. The flash variant follows the same path but blends a
// second table into the gains before the strength is applied. A profile holds the addresses of its
// own planes, so it has to be copied through CopyProfile.
constexpr uint32_t kUnityFactor = 256;  // 8.8
constexpr uint32_t kHalfFactor = 0x80;
// 1.0 with 29 fractional bits, used both for the colour ratios and for the normalisation factor.
constexpr uint64_t kRatioOne = uint64_t{1} << 29;

// Host channel of each profile plane: the two greens, then channels 1 and 2.
constexpr size_t kChannelOfPlane[4] = {0, 3, 1, 2};

uint16_t Saturate16(uint64_t value) {
  return static_cast<uint16_t>(std::min<uint64_t>(value, 65535));
}

}  // namespace

/// The gains a profile is read from: the host table area or the resampled tables.
struct CLensShading::GainSource {
  const Calibration* host;
  const uint16_t* resampled;  ///< kTableElements entries.

  // The resampled tables take precedence whenever they are given. An index past their end reads as
  // gain 0, which shades to 0 in the profile.
  uint16_t operator()(size_t index) const {
    if (resampled != nullptr) return index < kTableElements ? resampled[index] : 0;
    return host->Gain(index);
  }
};

/// Where the profile's grid lies on the crop.
struct CLensShading::Geometry {
  GainSource gains;
  std::array<size_t, 4> rowBase;    ///< Each host channel's table offset.
  std::array<size_t, 4> rowStride;  ///< Bytes.
  // The column count of the calibration table, which is larger than cols when only every second
  // column is kept.
  size_t sourceCols;
  size_t cols;  ///< Of the profile.
  size_t rows;
  bool halfColumns;
  // Inclusive bounds of the nodes the crop covers, counted in profile columns, so already halved
  // in half-column mode.
  size_t firstCol, lastCol, firstRow, lastRow;

  /// The source column of profile column `c`.
  size_t SourceCol(size_t c) const {
    // In half-column mode every second source column is taken, and the last profile column is
    // pinned to the last source column. With 17 source columns the 9 profile columns read 0, 2,
    // ... 16; with 16 the last reads 15, where 2 x 8 would run past the row.
    if (!halfColumns) return c;
    return c + 1 == cols ? sourceCols - 1 : 2 * c;
  }
};

// Copying a profile onto itself moves no data; it only fills in the plane addresses, so both
// stored profiles are valid before the first Set call.
CLensShading::CLensShading() {
  CopyProfile(storedBase, storedBase);
  CopyProfile(storedAdjusted, storedAdjusted);
}

void CLensShading::GetOrderedCoeffs(eFEFirstPixelType type, const Calibration& config,
                                    sLSCoeffs* coeffs) {
  // Entry i of row t is t XOR i, so each row is a permutation and each channel's table is used
  // once. A type above 3 leaves coeffs as it was.
  static constexpr size_t kOrder[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  if (type > 3) return;
  for (size_t i = 0; i < 4; ++i) coeffs->table[i] = config.Channel(kOrder[type][i]).tableOffset;
}

namespace {

/// One direction's 8.8 factor for a scaled front end: fullRes / calibration size.
uint32_t ScaleFactor(uint32_t fesOut, uint32_t cropOrigin, uint32_t calib, const char* message) {
  // An output no larger than the calibration counts as unscaled. Otherwise 1800 output pixels with
  // a crop origin of 50 make 2000, and against a calibration size of 1000 the factor is 512, or
  // 2.0. A size that is not a whole multiple is only logged, and the truncated factor is still
  // used.
  if (fesOut <= calib) return kUnityFactor;
  const uint32_t fullRes = fesOut + 4 * cropOrigin;
  if (base::Remainder(fullRes, calib) != 0) CLogger::Log(message, fullRes, calib);
  return static_cast<uint16_t>(base::DivideOrZero(uint64_t{fullRes} << 8, calib));
}

/// The first and last grid index that the crop [start, start + length) covers.
std::pair<size_t, size_t> Covered(uint32_t origin, uint32_t start, uint32_t length,
                                  uint32_t spacing, size_t count) {
  // Neighbouring nodes are two spacings apart. The count must be at least 1, because count - 1 is
  // the upper bound below.
  const uint64_t step = 2 * uint64_t{spacing};
  // A crop left of or above the origin starts at the first node.
  const uint64_t first = start > origin ? base::DivideOrZero(uint64_t{start} - origin, step) : 0;
  const uint64_t from = origin + first * step;
  const uint64_t end = from + length;
  // The division rounds down, so the loop steps on to the first node at or beyond the end. With
  // origin 0, spacing 64, start 256 and length 1000, the first node is 2 and the end 1256; the
  // division gives 9 and the loop moves to 10, whose node lies at 1280. The bound on last also
  // ends the loop when the step is 0.
  uint64_t last = base::DivideOrZero(end - std::min<uint64_t>(origin, end), step);
  while (origin + last * step < end && last <= count - 1) ++last;
  last = std::min<uint64_t>(last, count - 1);
  return {static_cast<size_t>(std::min<uint64_t>(first, count - 1)), static_cast<size_t>(last)};
}

}  // namespace

// Fills the profile's header and returns what the row and minima routines need to find their
// cells. The planes are not written here, so the geometry has to be made before any row is shaded.
CLensShading::Geometry CLensShading::ProfileGeometry(const Calibration& config,
                                                     const sLSParamsCropped& crop,
                                                     bool halfColumnsAllowed,
                                                     Profile* profile) const {
  uint32_t hFactor = kHalfFactor;
  uint32_t vFactor = kHalfFactor;
  if (crop.halfScale == 0) {
    hFactor = ScaleFactor(crop.fesOut[2], crop.cropX, config.Head().lsCalibWidth,
                          "CLensShading::GenerateLSProfile ERROR: fullResWidth %d lsCalibWidth "
                          "%d not match!\n");
    vFactor = ScaleFactor(crop.fesOut[3], crop.cropY, config.Head().lsCalibHeight,
                          "CLensShading::GenerateLSProfile ERROR: fullResHeight %d  "
                          "lsCalibHeight %d not match!\n");
  }
  // Channel 1's grid stands for all four channels; only the table offset and row stride are taken
  // per channel.
  const auto& grid = config.Channel(1);
  // Resampled tables already lie on the front end's output, so the crop then starts at 0, takes
  // the output size and uses the resampled spacing. Those tables and spacings must have been
  // prepared for this crop beforehand.
  const bool rescaled = crop.Rescaled();
  uint32_t spacingX = rescaled ? resampledSpacingX : grid.gridSpacingX.get();
  uint32_t spacingY = rescaled ? resampledSpacingY : grid.gridSpacingY.get();
  uint32_t cropX = rescaled ? 0 : crop.cropX;
  uint32_t cropY = rescaled ? 0 : crop.cropY;
  const uint32_t cropW = rescaled ? crop.fesOut[2] : crop.cropWidth;
  const uint32_t cropH = rescaled ? crop.fesOut[3] : crop.cropHeight;
  // Spacing and crop origin move to the scaled resolution, truncated to whole pixels: a spacing of
  // 100 becomes 200 at factor 512 and 50 at the half factor.
  if (crop.halfScale != 0 || hFactor != kUnityFactor || vFactor != kUnityFactor) {
    spacingX = static_cast<uint32_t>(spacingX * (hFactor / 256.0f));
    cropX = static_cast<uint32_t>(cropX * (hFactor / 256.0f));
    spacingY = static_cast<uint32_t>(spacingY * (vFactor / 256.0f));
    cropY = static_cast<uint32_t>(cropY * (vFactor / 256.0f));
  }
  const size_t sourceCols = grid.gridCols;
  const size_t rows = grid.gridRows;
  uint32_t originX = grid.gridOriginX;
  auto [firstCol, lastCol] = Covered(originX, cropX, cropW, spacingX, sourceCols);
  const auto [firstRow, lastRow] = Covered(grid.gridOriginY, cropY, cropH, spacingY, rows);
  const bool half = crop.halfColumns != 0 && halfColumnsAllowed;
  size_t cols = sourceCols;
  // The covered range is found on the full grid first and halved afterwards. Positions are halved
  // while every second column is dropped, so the distance between the kept columns is unchanged
  // and spacingX stays as it is. The extra column makes room for the right edge.
  if (half) {
    cols = sourceCols / 2 + 1;
    originX >>= 1;
    cropX >>= 1;
    firstCol >>= 1;
    lastCol >>= 1;
  }
  Profile& p = *profile;
  p.gridOriginX = static_cast<uint16_t>(originX);
  p.gridOriginY = grid.gridOriginY;
  p.gridSpacingX = static_cast<uint16_t>(spacingX);
  p.gridSpacingY = static_cast<uint16_t>(spacingY);
  p.gridCols = static_cast<uint16_t>(cols);
  p.gridRows = static_cast<uint16_t>(rows);
  p.coveredCols = static_cast<uint16_t>(lastCol - firstCol + 1);
  p.coveredRows = static_cast<uint16_t>(lastRow - firstRow + 1);
  p.hwOffsetX = static_cast<uint16_t>(cropX >> crop.hShift);
  p.hwOffsetY = static_cast<uint16_t>(cropY >> crop.vShift);
  // The hardware fields hold the spacing less one: 64 with a shift of 1 gives 31. The shifted
  // spacing therefore has to be at least 1.
  p.hwSpacingX = static_cast<uint16_t>((spacingX >> crop.hShift) - 1);
  p.hwSpacingY = static_cast<uint16_t>((spacingY >> crop.vShift) - 1);
  p.cropWidth = cropW;
  p.cropHeight = cropH;
  p.cropX = cropX;
  p.cropY = cropY;
  p.hShift = crop.hShift;
  p.vShift = crop.vShift;
  CopyProfile(p, p);
  // A null resampled pointer is what makes GainSource read the host table.
  Geometry g{.gains = {.host = &config, .resampled = rescaled ? resampledTables.data() : nullptr},
             .rowBase = {},
             .rowStride = {},
             .sourceCols = sourceCols,
             .cols = cols,
             .rows = rows,
             .halfColumns = half,
             .firstCol = firstCol,
             .lastCol = lastCol,
             .firstRow = firstRow,
             .lastRow = lastRow};
  for (size_t ch = 0; ch < 4; ++ch) {
    g.rowBase[ch] = config.Channel(ch).tableOffset;
    g.rowStride[ch] = config.Channel(ch).rowStride;
  }
  return g;
}

namespace {

// The row and ratio routines take four columns at a time in single precision and the columns
// left over with the integer formulas; the two forms may differ in the last unit.
constexpr size_t kLanes = 4;

/// k = s + (1 - s) x 8192 / g in 12 fractional bits; 1.0 for a zero gain.
uint32_t StrengthBlend(uint32_t g, uint32_t strength) {
  if (g == 0) return 4096;
  // With g = 16384 and strength 128 the quotient is 2048, and the blend gives 3072, or 0.75.
  // Strength 256 gives 4096 for any gain, leaving the table unchanged. Callers limit the strength
  // to 256, because 256 - strength is unsigned.
  return (strength * 4096 + ((uint32_t{1} << 25) / g) * (256 - strength)) >> 8;
}

/// The same k for a column of a four-lane group: single precision, through a reciprocal refined
/// by one Newton step.
float LaneStrengthBlend(uint32_t g, float s) {
  if (g == 0) return 1.0f;
  const float gain = static_cast<float>(g);
  float reciprocal = 1.0f / gain;
  reciprocal *= 2.0f - gain * reciprocal;
  return s + (1.0f - s) * 8192.0f * reciprocal;
}

/// 2^29 / denominator x numerator, integer (0 for a zero denominator), at most 32 bits.
constexpr auto Ratio = [](uint32_t numerator, uint32_t denominator) -> uint64_t {
  // The quotient is truncated before it is multiplied, unlike in the lane form. For 4096 over 8192
  // it is 65536, and the product 2^28 stands for 0.5.
  return std::min<uint64_t>(base::DivideOrZero(kRatioOne, uint64_t{denominator}) * numerator,
                            0xFFFFFFFF);
};

/// The same ratio for a cell of a four-lane group: 2^29 x numerator / denominator in single
/// precision, truncated by the caller.
constexpr auto LaneRatio = [](uint32_t numerator, uint32_t denominator) -> float {
  if (denominator == 0) return 0.0f;
  return static_cast<float>(kRatioOne) * static_cast<float>(numerator) /
         static_cast<float>(denominator);
};

}  // namespace

/// The flash blend of a cell: its flash gain and the blend's weight in 1/1024.
struct CLensShading::FlashBlend {
  const Calibration* flash;
  const uint16_t* resampled;  ///< The resampled flash table, or null for the host's.
  uint16_t weight;

  uint32_t Gain(size_t index) const {
    // The resampled table is read first when there is one. Past the end of either table the flash
    // gain counts as unity.
    if (resampled != nullptr)
      return index < q6isp::wire::kLSCMaxCells ? resampled[index] : kUnityGain;
    return index < flash->TableElements() ? flash->Gain(index) : kUnityGain;
  }
  /// Ambient x flash, scaled down only when one of the four would pass 16 bits, then blended.
  void Apply(int64_t (&gains)[4], uint32_t f) const {
    // The flash gain has 13 fractional bits: 8192 lit by 16384 becomes 16384.
    int64_t lit[4];
    int64_t m = 0;
    for (size_t ch = 0; ch < 4; ++ch) {
      lit[ch] = (gains[ch] * f) >> 13;
      m = std::max(m, lit[ch]);
    }
    // With all four products inside 16 bits the divisor cancels the 65535 below and they pass
    // unchanged. Otherwise the largest lands on 65535 and the others shrink in proportion, which
    // keeps the colour balance: 131070 and 65536 become 65535 and 32768.
    const int64_t divisor = m < 65536 ? 65535 : m;
    for (size_t ch = 0; ch < 4; ++ch) {
      const int64_t fitted = lit[ch] * 65535 / divisor;
      // Weight 0 keeps the ambient gain and 1024 takes the lit one; 512 turns 8192 and 16384 into
      // 12288. The difference may be negative, hence the signed type.
      gains[ch] = static_cast<uint16_t>(gains[ch] + (((fitted - gains[ch]) * weight) >> 10));
    }
  }
};

// Shades one row and returns its largest value, from which the caller derives the peak. Host
// channel 0 alone sets the factor k of a cell, and all four planes are multiplied by it, so their
// ratios survive apart from rounding and saturation. At strength 0 a channel 0 gain of 16384 gets
// k = 0.5 and comes out as 8192; at 256 the gains stay as they are.
uint32_t CLensShading::GenerateLSProfileRow(const Geometry& g, size_t r, uint32_t s,
                                            const FlashBlend* blend, Profile* profile) {
  uint32_t maximum = 0;
  const float laneStrength = static_cast<float>(s) / 256.0f;
  // Products above 16 bits saturate rather than wrapping, in both forms.
  const auto shade = [&](size_t c, bool lane) {
    const size_t sc = g.SourceCol(c);
    int64_t gains[4];
    // The stride is in bytes and the tables hold 16-bit gains, hence the division by 2.
    for (size_t ch = 0; ch < 4; ++ch)
      gains[ch] = g.gains(g.rowBase[ch] + r * g.rowStride[ch] / 2 + sc);
    // The flash blend has to come first, because k is derived from the blended channel 0 gain.
    if (blend != nullptr) blend->Apply(gains, blend->Gain(r * g.cols + sc));
    const auto g0 = static_cast<uint32_t>(gains[0]);
    const uint32_t k = lane ? 0 : StrengthBlend(g0, s);
    const float laneK = lane ? LaneStrengthBlend(g0, laneStrength) : 0.0f;
    for (size_t plane = 0; plane < 4; ++plane) {
      const auto gain = static_cast<uint64_t>(gains[kChannelOfPlane[plane]]);
      const uint16_t v = lane ? base::SaturateCast<uint16_t>(laneK * static_cast<float>(gain))
                              : Saturate16((uint64_t{k} * gain) >> 12);
      profile->plane[plane][r * g.cols + c] = v;
      maximum = std::max<uint32_t>(maximum, v);
    }
  };
  // Of 17 columns, 0 to 15 take the single-precision form and column 16 the integer one.
  const size_t lanes = g.cols - g.cols % kLanes;
  for (size_t c = 0; c < lanes; c += kLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane) shade(c + lane, true);
  }
  for (size_t c = lanes; c < g.cols; ++c) shade(c, false);
  return maximum;
}

void CLensShading::GenerateLSProfile(const Calibration& config, const sLSParamsCropped& crop,
                                     bool normalise, float scale, uint16_t strength,
                                     bool halfColumnsAllowed, Profile* profile) const {
  const Geometry g = ProfileGeometry(config, crop, halfColumnsAllowed, profile);
  // The blend formulas need a strength between 0 and 256.
  const uint32_t s = std::min<uint32_t>(strength, 256);
  uint32_t maximum = 0;
  for (size_t r = 0; r < g.rows; ++r) {
    maximum = std::max(maximum, GenerateLSProfileRow(g, r, s, nullptr, profile));
  }
  // A scale above 1 leaves headroom: a maximum of 20000 at 1.5 gives a peak of 30000, and
  // normalising then brings the largest gain to 5461 rather than 8192.
  const auto peak = static_cast<uint32_t>(static_cast<float>(maximum) * scale + 0.5f);
  // The ratios are measured on the shaded planes, before normalising truncates them a second time.
  UpdateLSColorRatioMinima(profile, g);
  Normalise(profile, peak, normalise && g.rows > 0);
}

void CLensShading::GenerateLSProfile_flash(const Calibration& config, const Calibration& flash,
                                           const sLSParamsCropped& crop, bool normalise,
                                           float scale, uint16_t strength, bool flashActive,
                                           uint16_t flashWeight, bool halfColumnsAllowed,
                                           Profile* profile) {
  // Both the engine's switch and the caller's flag must be on. Otherwise the rows get no blend and
  // the profile equals that of GenerateLSProfile.
  const bool blend = flashEnable && flashActive;
  const bool resampled = crop.Rescaled() && blend;
  // The flash table is resampled only for a rescaled crop that will be blended, and before any row
  // reads it. In the other cases FlashBlend reads the host's table.
  if (resampled) GenerateLSParamFESCroppedImage_flash(flash, crop, normalise);
  const Geometry g = ProfileGeometry(config, crop, halfColumnsAllowed, profile);
  const FlashBlend flashBlend{.flash = &flash,
                              .resampled = resampled ? resampledFlash.data() : nullptr,
                              .weight = flashWeight};
  const uint32_t s = std::min<uint32_t>(strength, 256);
  uint32_t maximum = 0;
  for (size_t r = 0; r < g.rows; ++r) {
    maximum =
        std::max(maximum, GenerateLSProfileRow(g, r, s, blend ? &flashBlend : nullptr, profile));
  }
  const auto peak = static_cast<uint32_t>(static_cast<float>(maximum) * scale + 0.5f);
  UpdateLSColorRatioMinima(profile, g);
  Normalise(profile, peak, normalise && g.rows > 0);
}

// Finds the smallest of six ratios between plane 2, the mean of planes 0 and 1, and plane 3, over
// the covered cells only. A zero denominator yields ratio 0 and so pulls that minimum to 0. When
// no cell is covered, the results stay at 0xFFFFFFFF.
void CLensShading::UpdateLSColorRatioMinima(Profile* profile, const Geometry& g) {
  std::array<uint64_t, 6> minima;
  minima.fill(0xFFFFFFFF);
  // The four-lane cells keep their minima in single precision: truncation keeps the order, so
  // each is truncated once at the end.
  std::array<float, 6> laneMinima;
  laneMinima.fill(std::numeric_limits<float>::infinity());
  const size_t colEnd = std::min(g.lastCol + 1, g.cols);
  const size_t covered = colEnd > g.firstCol ? colEnd - g.firstCol : 0;
  // The groups of four start at firstCol, not at column 0: columns 2 to 10 are nine cells, so 2 to
  // 9 take the lane form and 10 the integer form.
  const size_t laneEnd = g.firstCol + covered - covered % kLanes;
  const auto planes = [&](size_t cell) {
    const uint32_t p0 = profile->plane[0][cell];
    const uint32_t p1 = profile->plane[1][cell];
    return std::array<uint32_t, 3>{profile->plane[2][cell], (p0 + p1) / 2, profile->plane[3][cell]};
  };
  for (size_t r = g.firstRow; r <= g.lastRow && r < g.rows; ++r) {
    for (size_t c = g.firstCol; c < laneEnd; ++c) {
      const auto [p2, green, p3] = planes(r * g.cols + c);
      const float values[6] = {LaneRatio(p2, green), LaneRatio(p2, p3), LaneRatio(green, p2),
                               LaneRatio(green, p3), LaneRatio(p3, p2), LaneRatio(p3, green)};
      for (size_t i = 0; i < 6; ++i) laneMinima[i] = std::min(laneMinima[i], values[i]);
    }
    for (size_t c = laneEnd; c < colEnd; ++c) {
      const auto [p2, green, p3] = planes(r * g.cols + c);
      const uint64_t values[6] = {Ratio(p2, green), Ratio(p2, p3), Ratio(green, p2),
                                  Ratio(green, p3), Ratio(p3, p2), Ratio(p3, green)};
      for (size_t i = 0; i < 6; ++i) minima[i] = std::min(minima[i], values[i]);
    }
  }
  for (size_t i = 0; i < 6; ++i) {
    // With no lane cells the minimum is still infinite and saturates to 0xFFFFFFFF, which leaves
    // the integer minimum in force.
    const uint64_t lane = base::SaturateCast<uint32_t>(laneMinima[i]);
    profile->minRatio[i] = static_cast<uint32_t>(std::min(minima[i], lane));
  }
}

// Scales the planes so that a gain equal to the peak becomes 8192. For a peak of 16384 the factor
// is 32768, and 16384 x 32768 >> 16 is 8192. A zero peak gives factor 0 and clears the planes.
// Without normalising, the planes stay and peakGain is set to unity whatever peak was passed.
void CLensShading::Normalise(Profile* profile, uint32_t peak, bool normalise) {
  if (normalise) {
    const uint64_t factor = base::DivideOrZero(kRatioOne, uint64_t{peak});
    const size_t cells = size_t{profile->gridRows} * profile->gridCols;
    for (auto& plane : profile->plane) {
      for (size_t i = 0; i < cells; ++i) plane[i] = Saturate16((plane[i] * factor) >> 16);
    }
  }
  profile->bNormalized = normalise ? 1 : 0;
  profile->peakGain = normalise ? peak : kUnityGain;
}

// Splits the adjusted profile into planes and a map of the divisors taken out of them. The
// automatic choice divides cells only when perCell is set, by the largest plane if the profile is
// already normalised and by the smallest if not. An explicit selection ignores both flags.
void CLensShading::NormalizeAdjustedProfile(Profile* profile, bool perCell, eLSNormSelect select,
                                            bool normalized, Le<uint16_t>* normMap,
                                            eLSCNormalizationType* type) {
  const size_t cells =
      std::min<size_t>(size_t{profile->gridRows} * profile->gridCols, q6isp::wire::kLSCMaxCells);
  eLSCNormalizationType result = kLSCNormNone;
  bool perCellMax = false;
  if (select == kLSNormAuto) {
    if (perCell) {
      result = normalized ? kLSCNormPerCellMax : kLSCNormPerCellMin;
      perCellMax = normalized;
    } else {
      // Nothing is divided in this case; the type only reports the scaling the profile already
      // has.
      result = normalized ? kLSCNormGlobal : kLSCNormNone;
    }
  } else if (select == kLSNormPerCellMax) {
    result = kLSCNormPerCellMax;
    perCellMax = true;
  } else if (select == kLSNormPerCellMin) {
    result = kLSCNormPerCellMin;
  }
  const bool divideCells = (select == kLSNormAuto && perCell) || select == kLSNormPerCellMax ||
                           select == kLSNormPerCellMin;
  uint32_t global = kUnityGain;
  if (select == kLSNormGlobalMax) {
    result = kLSCNormGlobal;
    // The search starts at 0 rather than at unity, so a profile with small gains throughout is
    // scaled up as well.
    global = 0;
    for (const auto& plane : profile->plane) {
      for (size_t i = 0; i < cells; ++i) global = std::max<uint32_t>(global, plane[i]);
    }
  }
  for (size_t i = 0; i < cells; ++i) {
    uint32_t divisor = kUnityGain;
    if (divideCells) {
      // Planes 8192, 16384, 12288 and 10000 divided by their maximum become 4096, 8192, 6144 and
      // 5000. Dividing by the minimum puts the smallest at 8192 instead and lets the others rise
      // until they saturate.
      divisor = profile->plane[0][i];
      for (const auto& plane : profile->plane) {
        divisor = perCellMax ? std::max<uint32_t>(divisor, plane[i])
                             : std::min<uint32_t>(divisor, plane[i]);
      }
    } else if (select == kLSNormGlobalMax) {
      divisor = global;
    }
    if (divideCells || select == kLSNormGlobalMax) {
      for (auto& plane : profile->plane) {
        // A zero divisor gives 0, so a cell whose planes are all 0 stays 0.
        plane[i] = Saturate16(base::DivideOrZero(uint64_t{plane[i]} << 13, uint64_t{divisor}));
      }
    }
    // The map gets an entry for each cell, unity where nothing was divided. Both normMap and type
    // are optional outputs.
    if (normMap != nullptr) normMap[i] = static_cast<uint16_t>(divisor);
  }
  if (type != nullptr) *type = result;
}

// planeOf holds addresses inside the profile itself. After a plain memory copy they would still
// point at the source's planes, so they are rewritten for the destination each time. The copy is
// skipped for a profile passed as both arguments, because memcpy does not allow overlap.
void CLensShading::CopyProfile(const Profile& from, Profile& to) {
  if (&from != &to) std::memcpy(&to, &from, sizeof(Profile));
  for (size_t i = 0; i < Profile::kPlanes; ++i) {
    to.planeOf[i] = hal::AddressOf(&to.plane[i][0]).value();
  }
}

// The stored profiles are full copies, so the caller's object may change or go away afterwards.
void CLensShading::SetBaseProfile(const Profile* profile) { CopyProfile(*profile, storedBase); }
void CLensShading::GetBaseProfile(Profile* profile) const { CopyProfile(storedBase, *profile); }
void CLensShading::SetAdjustedProfile(const Profile* profile) {
  CopyProfile(*profile, storedAdjusted);
}
// The copy handed out refers to the caller's own planes, not to the stored ones.
void CLensShading::GetAdjustedProfile(Profile* profile) const {
  CopyProfile(storedAdjusted, *profile);
}
