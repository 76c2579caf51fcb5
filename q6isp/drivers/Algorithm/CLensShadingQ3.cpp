// The Q3 shading block's tables and configurations, and the resampling of the host grid onto the
// front-end scaler's crop.
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"

namespace {

using q6isp::wire::sLensShadingMeta;
using q6isp::wire::uLensShadingConfiguration;

/// The four gains of one grid row's entry: line 0 holds the first two sources, line 1 the others.
void WriteEntry(std::byte* table, uint32_t pitch, size_t row, size_t col, const uint16_t g[4]) {
  // A grid row takes two lines of `pitch` bytes, and a column is 4 bytes wide in both. With a
  // pitch of 64, row 1, column 2 starts at bytes 136 and 200.
  std::byte* line0 = table + 2 * size_t{pitch} * row + 4 * col;
  std::byte* line1 = line0 + pitch;
  std::memcpy(line0, &g[0], 2);
  std::memcpy(line0 + 2, &g[1], 2);
  std::memcpy(line1, &g[2], 2);
  std::memcpy(line1 + 2, &g[3], 2);
}

// The spacings arrive as one less than the cell size, so 1 is added back before multiplying: 31 by
// 31 gives 2^32 / 1024 = 4194304. The numerator needs 33 bits, hence the 64-bit division.
uint32_t InverseCellArea(uint32_t spacingX, uint32_t spacingY) {
  return static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{1} << 32, (uint64_t{spacingX} + 1) * (uint64_t{spacingY} + 1)));
}

// A pointer without a bus address yields 0, so callers get no separate error.
uint64_t DeviceAddressOf(const void* pointer) {
  const auto bus = hal::BusAddressOf(pointer);
  return bus ? bus->value() : 0;
}

/// Where output node (c, r) falls on the source grid.
struct SourceCell {
  // The node lies between columns c0 and c1 and rows r0 and r1. fx and fy are its distances from
  // c0 and r0 in source units, not normalised fractions.
  size_t c0, c1, r0, r1;
  int32_t fx, fy;
};

}  // namespace

// The 10% margin keeps a normalised gain under 8192 as long as no gain exceeds its channel's
// stated maximum. A largest gain of 10000 gives d = 11000, and NormaliseGain then maps 10000 to
// 7447.
uint32_t CLensShadingQ3::Normaliser(const Calibration& config) {
  uint32_t largest = 0;
  for (size_t ch = 0; ch < 4; ++ch)
    largest = std::max<uint32_t>(largest, config.Channel(ch).maxChannelGain);
  return static_cast<uint32_t>(static_cast<float>(largest) * 1.1f);
}

// Adding d / 2 rounds to nearest before the 13-bit fixed-point division. The shift is done in 64
// bits so that large gains cannot overflow, and a d of 0 turns every gain into 0.
uint16_t CLensShadingQ3::NormaliseGain(uint32_t value, uint32_t d) {
  return static_cast<uint16_t>(base::DivideOrZero((uint64_t{value} << 13) + d / 2, uint64_t{d}));
}

void CLensShadingQ3::SetLSParamFullImage(const Calibration& config, bool normalise) {
  sLSCoeffs coeffs{};
  // The table is laid out for first-pixel type 1, whatever the sensor's order; coeffs.table[i] is
  // the offset of the plane that lands in position i of each entry.
  GetOrderedCoeffs(1, config, &coeffs);
  const size_t cols = config.Channel(0).gridCols;
  const size_t rows = config.Channel(0).gridRows;
  const uint32_t pitch = LinePitch(static_cast<uint32_t>(cols));
  const uint32_t d = Normaliser(config);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) {
      uint16_t g[4];
      for (size_t i = 0; i < 4; ++i) {
        const uint16_t v = config.Gain(coeffs.table[i] + r * cols + c);
        g[i] = normalise ? NormaliseGain(v, d) : v;
      }
      WriteEntry(fullImageTable.data(), pitch, r, c, g);
    }
  }
  std::memcpy(fullImageTableCopy.data(), fullImageTable.data(),
              std::min(rows * cols * 8, fullImageTableCopy.size()));
  // GetLSParamsFromProfile reports these counts, not the profile's own, as the block's grid size.
  fullImageCols = static_cast<uint16_t>(cols);
  fullImageRows = static_cast<uint16_t>(rows);
}

namespace {

/// The resampling of one output grid onto the source grid of `d` (descriptor 0).
struct Resampling {
  // Positions are in half-resolution units, which is why widths, heights and crop origins are
  // halved below.
  Resampling(const q6isp::wire::sLSCChannelDescriptor& d, const sLSParamsCropped& crop)
      : cols(d.gridCols), rows(d.gridRows), sourceX(d.gridSpacingX), sourceY(d.gridSpacingY) {
    // The cols - 1 intervals must span half the output width, and the added 1 makes the last node
    // reach past the edge. For an output of 1920 and 33 columns, 1920 / 64 + 1 = 31, and 32 x 31 =
    // 992 covers 960. The shift then returns to unbinned units.
    spacingX = static_cast<uint16_t>(
        static_cast<uint16_t>(base::DivideOrZero(crop.fesOut[2], 2 * cols - 2) + 1) << crop.hShift);
    spacingY = static_cast<uint16_t>(
        static_cast<uint16_t>(base::DivideOrZero(crop.fesOut[3], 2 * rows - 2) + 1) << crop.vShift);
    // Crop size over output size with 10 fraction bits: a 3840 crop scaled to 1920 gives 2048,
    // that is 2.0.
    ratioX =
        static_cast<uint16_t>(base::DivideOrZero(uint64_t{crop.fesCrop[2]} << 10, crop.fesOut[2]));
    ratioY =
        static_cast<uint16_t>(base::DivideOrZero(uint64_t{crop.fesCrop[3]} << 10, crop.fesOut[3]));
    offsetX = crop.cropX / 2 + ((crop.fesCrop[0] << crop.hShift) / 2);
    offsetY = crop.cropY / 2 + ((crop.fesCrop[1] << crop.vShift) / 2);
  }

  SourceCell At(size_t c, size_t r) const {
    // The 512 rounds the 10-bit fraction away. Column 2 with ratio 2048 and spacing 31 lands at
    // 124, plus the crop offset.
    const uint32_t x =
        static_cast<uint32_t>(((512 + uint64_t{c} * ratioX * spacingX) >> 10) + offsetX);
    const uint32_t y =
        static_cast<uint32_t>(((512 + uint64_t{r} * ratioY * spacingY) >> 10) + offsetY);
    const auto axis = [](uint32_t position, uint32_t spacing, size_t count, size_t& i0, size_t& i1,
                         int32_t& fraction) {
      const auto p = static_cast<uint16_t>(position);
      // A node beyond the source grid takes its last row or column.
      i0 = std::min<size_t>(base::DivideOrZero(p, spacing), count - 1);
      // At position 124 with a spacing of 32, i0 is 3 and the fraction 28, so the node lies 28/32
      // of the way to column 4.
      fraction = static_cast<uint16_t>(base::Remainder(p, spacing));
      // A node exactly on a grid line uses that line twice. So does one past the end, where both
      // indices are the last one and the fraction no longer affects the result.
      i1 = std::min<size_t>(fraction != 0 ? i0 + 1 : i0, count - 1);
    };
    SourceCell cell{};
    axis(x, sourceX, cols, cell.c0, cell.c1, cell.fx);
    axis(y, sourceY, rows, cell.r0, cell.r1, cell.fy);
    return cell;
  }

  int32_t Interpolate(const SourceCell& cell, auto gainAt) const {
    // The order is the one BilinearInterpolate expects: (x0, y1), (x0, y0), (x1, y1), (x1, y0).
    // Swapping the rows would mirror the gains inside each cell.
    const _BIDataPoints points{{static_cast<int32_t>(gainAt(cell.c0, cell.r1)),
                                static_cast<int32_t>(gainAt(cell.c0, cell.r0)),
                                static_cast<int32_t>(gainAt(cell.c1, cell.r1)),
                                static_cast<int32_t>(gainAt(cell.c1, cell.r0))}};
    const _BIDataPointsCoord corners{0, 0, static_cast<int32_t>(sourceX),
                                     static_cast<int32_t>(sourceY)};
    return CInterpolation::BilinearInterpolate(&points, &corners, cell.fx, cell.fy);
  }

  size_t cols, rows;
  uint32_t sourceX, sourceY;
  uint16_t spacingX, spacingY;
  uint16_t ratioX, ratioY;
  uint32_t offsetX, offsetY;
};

// Equal input and output sizes mean that the front end does not scale, so the host grid can serve
// without resampling.
bool PassesThrough(const sLSParamsCropped& crop) {
  return crop.fesOut[2] == crop.fesInWidth && crop.fesOut[3] == crop.fesInHeight;
}

}  // namespace

void CLensShadingQ3::GenerateLSParamFESCroppedImage(const Calibration& config,
                                                    const sLSParamsCropped& crop, bool normalise) {
  // On this path the resampled tables and spacings keep whatever an earlier call left in them.
  if (PassesThrough(crop)) return;
  const Resampling grid(config.Channel(0), crop);
  resampledSpacingX = grid.spacingX;
  resampledSpacingY = grid.spacingY;
  const uint32_t d = Normaliser(config);
  for (size_t r = 0; r < grid.rows; ++r) {
    for (size_t c = 0; c < grid.cols; ++c) {
      const SourceCell cell = grid.At(c, r);
      for (size_t ch = 0; ch < 4; ++ch) {
        const auto& channel = config.Channel(ch);
        const auto gainAt = [&](size_t col, size_t row) {
          return config.Gain(channel.tableOffset + row * grid.cols + col);
        };
        const int32_t v = grid.Interpolate(cell, gainAt);
        const auto low = static_cast<uint16_t>(v);
        // Each channel stays at its host offset, so the same offsets address both the host table
        // and the resampled one.
        const size_t at = channel.tableOffset + r * channel.gridCols + c;
        if (at < resampledTables.size())
          resampledTables[at] = normalise ? NormaliseGain(low, d) : low;
      }
    }
  }
}

void CLensShadingQ3::GenerateLSParamFESCroppedImage_flash(const Calibration& flash,
                                                          const sLSParamsCropped& crop,
                                                          bool normalise) {
  if (PassesThrough(crop)) return;
  const Resampling grid(flash.Channel(0), crop);
  // These fields are shared with the ambient resampling, so they describe whichever of the two ran
  // last.
  resampledSpacingX = grid.spacingX;
  resampledSpacingY = grid.spacingY;
  const uint32_t d = Normaliser(flash);
  for (size_t r = 0; r < grid.rows; ++r) {
    for (size_t c = 0; c < grid.cols; ++c) {
      const SourceCell cell = grid.At(c, r);
      // Flash has a single plane, read from the start of its table, while the ambient version
      // resamples four.
      const auto gainAt = [&](size_t col, size_t row) { return flash.Gain(row * grid.cols + col); };
      const auto low = static_cast<uint16_t>(grid.Interpolate(cell, gainAt));
      const size_t at = r * grid.cols + c;
      if (at < resampledFlash.size()) resampledFlash[at] = normalise ? NormaliseGain(low, d) : low;
    }
  }
}

void CLensShadingQ3::GetLSParamsCroppedImage(const Calibration& config,
                                             const sLSParamsCropped& crop, bool,
                                             uLensShadingConfiguration* out) {
  const auto& d = config.Channel(0);
  out->enable = 1;
  std::memset(out->zero1, 0, sizeof(out->zero1));
  // The block takes the spacing less one, in binned units: a spacing of 32 with no shift is
  // written as 31. InverseCellArea adds the one back.
  const uint32_t spacingX = (uint32_t{d.gridSpacingX} >> crop.hShift) - 1;
  const uint32_t spacingY = (uint32_t{d.gridSpacingY} >> crop.vShift) - 1;
  out->spacingX = static_cast<uint16_t>(spacingX);
  out->spacingY = static_cast<uint16_t>(spacingY);
  out->offsetX = static_cast<uint16_t>(crop.cropX >> crop.hShift);
  out->offsetY = static_cast<uint16_t>(crop.cropY >> crop.vShift);
  out->zero12 = 0;
  out->inverseCellArea =
      InverseCellArea(static_cast<uint16_t>(spacingX), static_cast<uint16_t>(spacingY));
  // The block reads the engine's own table by DMA, so SetLSParamFullImage must have filled it and
  // the engine must outlive that use.
  out->tableAddress = DeviceAddressOf(fullImageTable.data());
  out->pitch = LinePitch(d.gridCols);
}

void CLensShadingQ3::GetLSParamsFromProfile(Profile* profile, uLensShadingConfiguration* config,
                                            std::byte* table) {
  config->enable = 1;
  std::memset(config->zero1, 0, sizeof(config->zero1));
  // The profile's spacings are already in the less-one form, so they are copied unchanged and
  // passed straight to InverseCellArea.
  config->spacingX = profile->hwSpacingX;
  config->spacingY = profile->hwSpacingY;
  config->offsetX = profile->hwOffsetX;
  config->offsetY = profile->hwOffsetY;
  config->zero12 = 0;
  config->inverseCellArea = InverseCellArea(profile->hwSpacingX, profile->hwSpacingY);
  config->gridCols = fullImageCols;
  config->gridRows = fullImageRows;
  const size_t cols = profile->gridCols;
  const uint32_t pitch = LinePitch(static_cast<uint32_t>(cols));
  config->pitch = pitch;
  // Without a table just the configuration is filled in. Zero columns must also stop here, because
  // the pitch would be 0 and is a divisor below.
  if (table == nullptr || cols == 0) return;
  // Whole entries only: the area holds 0x9000 bytes.
  const size_t rows =
      std::min<size_t>(profile->gridRows, q6isp::wire::kLSCHardwareTableSize / (2 * size_t{pitch}));
  // For 33 columns the pitch is 192, so at most 36864 / 384 = 96 rows are written.
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) {
      const size_t cell = r * cols + c;
      // Planes 2 and 0 go to the first line of the entry, planes 1 and 3 to the second.
      const uint16_t g[4] = {profile->plane[2][cell], profile->plane[0][cell],
                             profile->plane[1][cell], profile->plane[3][cell]};
      WriteEntry(table, pitch, r, c, g);
    }
  }
}

void CLensShadingQ3::GetLSConfigsFromProfiles(sLensShadingMeta* meta) {
  // The address points into `meta` itself, so the configuration holds for this record in place; a
  // copy elsewhere would still name these tables. GetLSParamsFromProfile leaves the address alone,
  // so it is set here.
  meta->baseConfig.tableAddress = DeviceAddressOf(meta->baseTable);
  GetLSParamsFromProfile(&meta->baseProfile, &meta->baseConfig, meta->baseTable);
  meta->adjustedConfig.tableAddress = DeviceAddressOf(meta->adjustedTable);
  GetLSParamsFromProfile(&meta->adjustedProfile, &meta->adjustedConfig, meta->adjustedTable);
}
