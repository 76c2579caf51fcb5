// What the lens-shading filter exchanges with the host and the shading block: the host's
// calibration records (CISP_CMD_VELMO_CH_COLOR_LSC_TABLE_SET and its flash form), the profile-set
// record of the second adaptive engine (CISP_CMD_CH_ALS2_PROFILE_SET), and the filter's output
// record, which the shading block reads by DMA and the host may hand back for raw reprocessing.
// Gains are unsigned 16-bit; 8192 stands for 1.0 once a table is normalised. Every field is
// little-endian at any alignment, as the host and the block see it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// The grid limits of a profile plane: 64 rows of 72 columns, 4608 cells at most.
inline constexpr size_t kLSCMaxRows = 64;
inline constexpr size_t kLSCMaxCols = 72;
inline constexpr size_t kLSCMaxCells = 4608;
/// One hardware table area of the output record, and the full-image table of the engine.
inline constexpr size_t kLSCHardwareTableSize = 0x9000;

/// One Bayer position's table in the host calibration. Spacings are in pixels of one Bayer
/// channel; the origin is in full-resolution pixels.
struct sLSCChannelDescriptor {
  Le<uint16_t> maxChannelGain;  ///< The largest gain of the channel's table.
  Le<uint16_t> gridSpacingX;
  Le<uint16_t> gridSpacingY;
  Le<uint16_t> tableOffset;  ///< First gain, in 16-bit elements from the table area.
  Le<uint16_t> rowStride;    ///< Bytes from one table row to the next.
  Le<uint16_t> gridOriginX;
  Le<uint16_t> gridOriginY;
  Le<uint16_t> gridCols;
  Le<uint16_t> gridRows;
};
static_assert(sizeof(sLSCChannelDescriptor) == 18 &&
              offsetof(sLSCChannelDescriptor, tableOffset) == 6 &&
              offsetof(sLSCChannelDescriptor, gridCols) == 14 &&
              offsetof(sLSCChannelDescriptor, gridRows) == 16);

/// The 92-byte head of both calibration commands; the table area of u16 gains follows it.
/// Descriptors 0 to 3 are the 2x2 Bayer cell in raster order; 0 and 3 are the two greens.
struct sLSCConfigureHead {
  static constexpr size_t kChannels = 4;

  CommandHeader header;
  Le<uint32_t> channel;
  Le<uint16_t> reserved12;
  Le<uint16_t> lsCalibWidth;  ///< Of the calibration image, full-resolution pixels.
  Le<uint16_t> lsCalibHeight;
  sLSCChannelDescriptor channelDescr[kChannels];
  Le<uint16_t> reserved90;
};
static_assert(sizeof(sLSCConfigureHead) == 92 && offsetof(sLSCConfigureHead, channel) == 8 &&
              offsetof(sLSCConfigureHead, lsCalibWidth) == 14 &&
              offsetof(sLSCConfigureHead, channelDescr) == 18 &&
              offsetof(sLSCConfigureHead, channelDescr[1]) == 36 &&
              offsetof(sLSCConfigureHead, channelDescr[3]) == 72);

/// CISP_CMD_VELMO_CH_COLOR_LSC_TABLE_SET (0xC003): the head, then the four channel tables.
struct sCIspCmdVelmoChLSCConfigure : sLSCConfigureHead {};
/// CISP_CMD_VELMO_CH_FLASH_LSC_TABLE_SET (0xC01B): the same head; its table holds one gain a
/// grid cell, rows of `gridCols`, 8192 = 1.0.
struct sCIspCmdVelmoChFlashLSCConfigure : sLSCConfigureHead {};
static_assert(sizeof(sCIspCmdVelmoChLSCConfigure) == 92 &&
              sizeof(sCIspCmdVelmoChFlashLSCConfigure) == 92);
inline constexpr uint16_t kCmdFlashLSCTableSet = 0xC01B;
inline constexpr size_t kLSCTableAreaOffset = sizeof(sLSCConfigureHead);

/// A lens-shading profile: four planes of gains on the calibration grid mapped to the crop.
/// Plane 0 = host channel 0, plane 1 = channel 3 (the greens), plane 2 = channel 1, plane 3 =
/// channel 2. A plane holds `gridRows` rows of `gridCols` gains packed one after another.
struct sLensShadingProfile {
  static constexpr size_t kPlanes = 4;
  static constexpr size_t kRatios = 6;

  Le<uint16_t> plane[kPlanes][kLSCMaxCells];
  uint8_t bNormalized;
  uint8_t pad9001;
  Le<uint16_t> gridOriginX;  ///< Halved with half columns.
  Le<uint16_t> gridOriginY;
  Le<uint16_t> gridSpacingX;  ///< After scaling.
  Le<uint16_t> gridSpacingY;
  Le<uint16_t> gridCols;  ///< Of the profile.
  Le<uint16_t> gridRows;
  Le<uint16_t> coveredCols;
  Le<uint16_t> coveredRows;
  Le<uint16_t> hwOffsetX;  ///< Crop x >> hShift.
  Le<uint16_t> hwOffsetY;
  Le<uint16_t> hwSpacingX;  ///< (gridSpacingX >> hShift) - 1.
  Le<uint16_t> hwSpacingY;
  std::byte reserved901A[6];
  /// Device addresses of this profile's own planes; a copy points them at its own.
  Le<uint64_t> planeOf[kPlanes];
  Le<uint32_t> cropWidth;
  Le<uint32_t> cropHeight;
  Le<uint32_t> cropX;  ///< After scaling and, with half columns, halving.
  Le<uint32_t> cropY;
  Le<uint16_t> hShift;
  Le<uint16_t> vShift;
  /// Minima over the covered cells of P2/G, P2/P3, G/P2, G/P3, P3/P2, P3/G, each 2^29 x ratio.
  Le<uint32_t> minRatio[kRatios];
  Le<uint32_t> peakGain;  ///< The normalisation peak, or 8192 when not normalised.
};
static_assert(sizeof(sLensShadingProfile) == 36976);
static_assert(offsetof(sLensShadingProfile, bNormalized) == 0x9000 &&
              offsetof(sLensShadingProfile, gridOriginX) == 0x9002 &&
              offsetof(sLensShadingProfile, gridCols) == 0x900A &&
              offsetof(sLensShadingProfile, coveredCols) == 0x900E &&
              offsetof(sLensShadingProfile, hwOffsetX) == 0x9012 &&
              offsetof(sLensShadingProfile, hwSpacingY) == 0x9018 &&
              offsetof(sLensShadingProfile, planeOf) == 0x9020 &&
              offsetof(sLensShadingProfile, cropWidth) == 0x9040 &&
              offsetof(sLensShadingProfile, cropY) == 0x904C &&
              offsetof(sLensShadingProfile, hShift) == 0x9050 &&
              offsetof(sLensShadingProfile, minRatio) == 0x9054 &&
              offsetof(sLensShadingProfile, peakGain) == 0x906C);

/// The image of the shading block's parameters for one table.
struct uLensShadingConfiguration {
  uint8_t enable;  ///< 1.
  uint8_t zero1[3];
  Le<uint16_t> spacingX;  ///< Grid spacing in hardware units, minus 1.
  Le<uint16_t> spacingY;
  Le<uint16_t> offsetX;  ///< Of the image in the grid.
  Le<uint16_t> offsetY;
  Le<uint32_t> zero12;
  Le<uint32_t> inverseCellArea;  ///< 2^32 / ((spacingX + 1) x (spacingY + 1)).
  Le<uint16_t> gridCols;         ///< Written only from a profile.
  Le<uint16_t> gridRows;
  Le<uint64_t> tableAddress;  ///< Device address of the hardware table.
  Le<uint32_t> pitch;         ///< Bytes of one table line.
  Le<uint32_t> unwritten36;
};
static_assert(sizeof(uLensShadingConfiguration) == 40 &&
              offsetof(uLensShadingConfiguration, spacingX) == 4 &&
              offsetof(uLensShadingConfiguration, offsetX) == 8 &&
              offsetof(uLensShadingConfiguration, inverseCellArea) == 16 &&
              offsetof(uLensShadingConfiguration, gridCols) == 20 &&
              offsetof(uLensShadingConfiguration, tableAddress) == 24 &&
              offsetof(uLensShadingConfiguration, pitch) == 32);

/// The second adaptive engine's decision history.
struct sALS2state {
  static constexpr size_t kHistory = 16;

  Le<uint16_t> profileHistory[kHistory];  ///< Entry 0: the current profile; 0xFFFF none.
  Le<int16_t> ages[kHistory];             ///< Stamp i - stamp 15.
  Le<uint32_t> method;                    ///< `eCIspALSMethod`.
};
static_assert(sizeof(sALS2state) == 68 && offsetof(sALS2state, ages) == 32 &&
              offsetof(sALS2state, method) == 64);

/// The filter's per-frame state, copied into every output record and restored from one.
struct sLSCStateSnapshot {
  Le<uint32_t> adaptiveActive;
  Le<uint32_t> cct;  ///< Kelvin.
  Le<uint32_t> modulationEnable;
  Le<uint32_t> modulationMode;
  Le<uint32_t> brightnessIndex;  ///< Smoothed.
  Le<uint32_t> strength;         ///< 256 = full correction.
  Le<uint32_t> luxStrength;
  Le<uint32_t> modulationSuspend;
  sALS2state als2;
  uint8_t split;  ///< Per-cell normalisation as applied.
  std::byte reserved101[3];
  Le<uint32_t> normSelect;  ///< `eLSNormSelect` as applied.
};
static_assert(sizeof(sLSCStateSnapshot) == 108 && offsetof(sLSCStateSnapshot, strength) == 20 &&
              offsetof(sLSCStateSnapshot, modulationSuspend) == 28 &&
              offsetof(sLSCStateSnapshot, als2) == 32 &&
              offsetof(sLSCStateSnapshot, split) == 100 &&
              offsetof(sLSCStateSnapshot, normSelect) == 104);

/// The lens-shading filter's output record.
struct sLensShadingMeta {
  std::byte baseTable[kLSCHardwareTableSize];
  std::byte adjustedTable[kLSCHardwareTableSize];
  sLensShadingProfile baseProfile;
  uLensShadingConfiguration baseConfig;
  sLensShadingProfile adjustedProfile;
  uLensShadingConfiguration adjustedConfig;
  sLSCStateSnapshot state;
  Le<uint32_t> counter;  ///< The filter's output count with this record.
  uint8_t changed;       ///< Crop changed, or per frame the binning shifts changed.
  std::byte pad241A1[3];
  Le<uint32_t> window[4];     ///< x, y, width, height.
  Le<uint32_t> colourPointX;  ///< 12 fractional bits; read, not written, by the filter.
  Le<uint32_t> colourPointY;
  Le<uint16_t> normMap[kLSCMaxCells];
  Le<uint32_t> normType;  ///< `eLSCNormalizationType`.
};
static_assert(sizeof(sLensShadingMeta) == 157120);
static_assert(offsetof(sLensShadingMeta, adjustedTable) == 0x9000 &&
              offsetof(sLensShadingMeta, baseProfile) == 0x12000 &&
              offsetof(sLensShadingMeta, baseConfig) == 0x1B070 &&
              offsetof(sLensShadingMeta, adjustedProfile) == 0x1B098 &&
              offsetof(sLensShadingMeta, adjustedConfig) == 0x24108 &&
              offsetof(sLensShadingMeta, state) == 0x24130 &&
              offsetof(sLensShadingMeta, counter) == 0x2419C &&
              offsetof(sLensShadingMeta, changed) == 0x241A0 &&
              offsetof(sLensShadingMeta, window) == 0x241A4 &&
              offsetof(sLensShadingMeta, colourPointX) == 0x241B4 &&
              offsetof(sLensShadingMeta, colourPointY) == 0x241B8 &&
              offsetof(sLensShadingMeta, normMap) == 0x241BC &&
              offsetof(sLensShadingMeta, normType) == 0x265BC);

/// One colour channel of a profile set: a per-profile base plus two shared 65 x 49 basis maps
/// weighted by two per-profile coefficients.
struct sALSDecomp {
  static constexpr size_t kProfiles = 63;
  static constexpr size_t kMapCells = 65 * 49;

  Le<uint16_t> base[kProfiles];
  Le<int16_t> offset;  ///< o.
  Le<uint16_t> scale;  ///< s.
  Le<uint16_t> map[2][kMapCells];
  Le<int16_t> coef[2][kProfiles];
  Le<uint16_t> coefScale;  ///< q.
};
static_assert(sizeof(sALSDecomp) == 13124 && offsetof(sALSDecomp, offset) == 126 &&
              offsetof(sALSDecomp, map) == 130 && offsetof(sALSDecomp, coef) == 12870 &&
              offsetof(sALSDecomp, coefScale) == 13122);

/// The illuminant profiles of the second adaptive engine.
struct sALS2ProfileSet {
  static constexpr size_t kProfiles = sALSDecomp::kProfiles;
  static constexpr size_t kMapCols = 65;
  static constexpr size_t kMapRows = 49;

  Le<uint32_t> fullSearchThreshold;  ///< T1, on the frame's lens-shading search value.
  Le<uint32_t> holdThreshold;        ///< T2.
  Le<uint16_t> gainThreshold;        ///< L, on the frame's gain.
  Le<uint16_t> defaultCount;         ///< N0.
  Le<uint16_t> list1Count;           ///< N1.
  Le<uint16_t> list1[kProfiles];
  Le<uint16_t> list2Count;  ///< N2.
  Le<uint16_t> list2[kProfiles];
  sALSDecomp red;
  sALSDecomp blue;
  Le<uint16_t> mapX[kMapCols];  ///< Pixels of the shading grid's coordinate system.
  Le<uint16_t> mapY[kMapRows];
  Le<uint16_t> mapCols;
  Le<uint16_t> mapRows;
  Le<uint16_t> profileCount;  ///< P, at most 63.
  Le<uint16_t> reserved26750;
  Le<uint32_t> refX[kProfiles];  ///< Reference colour points, 27 fractional bits.
  Le<uint32_t> refY[kProfiles];
};
static_assert(sizeof(sALS2ProfileSet) == 27256 && offsetof(sALS2ProfileSet, list1) == 14 &&
              offsetof(sALS2ProfileSet, list2Count) == 140 &&
              offsetof(sALS2ProfileSet, red) == 268 && offsetof(sALS2ProfileSet, blue) == 13392 &&
              offsetof(sALS2ProfileSet, mapX) == 26516 &&
              offsetof(sALS2ProfileSet, mapY) == 26646 &&
              offsetof(sALS2ProfileSet, mapCols) == 26744 &&
              offsetof(sALS2ProfileSet, profileCount) == 26748 &&
              offsetof(sALS2ProfileSet, refX) == 26752);

/// CISP_CMD_CH_ALS2_PROFILE_SET (0x0A37): the channel head, then the set at byte 16.
struct sCIspCmdChAls2ProfileSet {
  CommandHeader header;
  Le<uint32_t> channel;
  Le<uint32_t> reserved12;
  sALS2ProfileSet set;
};
static_assert(sizeof(sCIspCmdChAls2ProfileSet) == 27272 &&
              offsetof(sCIspCmdChAls2ProfileSet, set) == 16);

}  // namespace q6isp::wire
