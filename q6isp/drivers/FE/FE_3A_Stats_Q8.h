// The front-end statistics of one frame: the header `_FE_3A_Stats_Q8` at the start of every
// statistics buffer, and the element records that the exposure, white-balance and focus engines
// read from the buffer's areas. The statistics driver fills the header from the programmed
// windows, the statistics filter adds the geometry and the areas' offsets, and the filter copies
// its header into every frame's buffer. Window size words hold the height in bits 0-15 and the
// width in bits 16-31; 0 is a window that is off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

inline constexpr size_t kAEAWBWindows = 8;
inline constexpr size_t kAFWindows = 16;

struct _FE_3A_Stats_Q8 {
  Le<uint32_t> totalSize;  ///< Of the whole statistics buffer, a multiple of 64.
  Le<uint32_t> aeWindowSize[kAEAWBWindows];
  Le<uint32_t> awbWindowSize[kAEAWBWindows];
  Le<uint32_t> afWindowSize[kAFWindows];
  uint8_t aeWindowEnable[kAEAWBWindows];
  uint8_t awbWindowEnable[kAEAWBWindows];
  uint8_t afWindowEnable[kAFWindows];
  /// Some window of the kind is enabled with a non-zero size.
  uint8_t aePresent;
  uint8_t afPresent;
  uint8_t awbPresent;
  uint8_t reserved167;
  Le<uint16_t> lumaRowSumEnable;
  Le<uint16_t> lumaRows;         ///< Height of the row-sum region.
  Le<uint16_t> colorHistEnable;  ///< The chroma histogram, 16,384 bytes.
  Le<uint16_t> hist0Enable;      ///< 3,072 bytes.
  Le<uint32_t> zero176;
  Le<uint16_t> hist1Enable;  ///< The raw histograms: four of 256 u32.
  uint8_t shiftH;            ///< Applied decimation.
  uint8_t shiftV;
  Le<uint32_t> zero184;
  Le<uint16_t> tileRegionWidth;  ///< The statistics window, in pixels.
  Le<uint16_t> tileRegionHeight;
  Le<uint16_t> numTilesX;
  Le<uint16_t> numTilesY;
  Le<uint16_t> tileOriginX;
  Le<uint16_t> tileOriginY;
  Le<uint16_t> cropScaleWidth;
  Le<uint16_t> cropScaleHeight;
  Le<uint32_t> thumbnailSize;
  Le<uint16_t> thumbnailOriginX;
  Le<uint16_t> thumbnailOriginY;
  Le<uint16_t> thumbnailEnable[6];
  Le<uint16_t> thumbnailCellWidth;
  Le<uint16_t> thumbnailCellHeight;
  Le<uint32_t> thumbnailCount;
  Le<uint32_t> localHistSize;
  Le<uint16_t> localHistEnable;
  Le<uint16_t> localHistBins;  ///< Per block: 64.
  Le<uint16_t> localHistBlockWidth;
  Le<uint16_t> localHistBlockHeight;
  Le<uint32_t> fpnsSize;
  Le<uint16_t> fpnsEnable;
  Le<uint16_t> faceAFWindowIndex;      ///< 65535: none. The single window of the focus engine.
  Le<uint32_t> faceSize;               ///< The single-window mode of the focus engine.
  Le<uint32_t> floatingAFWindowIndex;  ///< -1: none.
  Le<uint32_t> floatingAFWindowSize;   ///< The score-source select of the focus engine.
  Le<uint16_t> aeExtendedMask;         ///< AE/AWB windows whose records carry extended statistics.
  Le<uint16_t> afSumMask;
  Le<uint16_t> afSecondSumMask;
  Le<uint16_t> afCountMask;  ///< AF windows that count valid pixels.
  Le<uint16_t> faceRegionX;  ///< The two words also form the one that the focus engine copies.
  Le<uint16_t> faceRegionY;
  Le<uint16_t> faceAFWindowX;
  Le<uint16_t> faceAFWindowY;
  Le<uint32_t> faceAFWindowSize;
  /// The motion-estimate records (24 x 32, `motionStride` u16 each, luminance at index 3): a
  /// pointer that the statistics filter writes, or 0, and then the records lie at `motionOffset`
  /// from the start of the buffer (0: none).
  Le<uint64_t> motionRecords;
  Le<uint32_t> motionOffset;
  Le<uint32_t> motionStride;
  std::byte reserved300[220];
  Le<uint16_t> afTileX;
  Le<uint16_t> afTileY;
  Le<uint16_t> afTileWidth;
  Le<uint16_t> afTileHeight;
  /// AF tile output is on only when both are non-zero.
  Le<uint16_t> afTileColumns;
  Le<uint16_t> afTileRows;
  Le<uint32_t> zero532;
  Le<uint32_t> zero536;
  /// Also read as the enables of the focus engine's four tile sets.
  Le<uint32_t> overlayRegion[4];
  std::byte reserved556[16];
  /// The focus engine's tile sets: read by it, written by no stage of the front end, so 0.
  Le<uint32_t> afTileSetWidth;
  Le<uint32_t> afTileSetHeight;
  std::byte reserved580[168];
  Le<uint32_t> afTileSetCount[4];
  std::byte reserved764[80];
  Le<uint32_t> preScaleH;
  Le<uint32_t> preScaleV;
  Le<uint32_t> afWindowX[kAFWindows];
  Le<uint32_t> afWindowY[kAFWindows];
  std::byte reserved980[12];
  Le<uint32_t> miscAreaOffset;  ///< From the start of the buffer: the data area.
  Le<uint32_t> miscAreaReserve;
  std::byte reserved1000[8];
  Le<uint32_t> tileAreaOffset;  ///< `_TILE_Stat_Elem`, numTilesX × numTilesY, row-major.
  Le<uint32_t> tileAreaSize;
  std::byte reserved1016[8];
  Le<uint32_t> thumbnailAreaOffset;
  Le<uint32_t> thumbnailAreaSize;
  std::byte reserved1032[8];
  Le<uint32_t> localHistAreaOffset;
  Le<uint32_t> localHistAreaSize;
  std::byte reserved1048[8];
  Le<uint32_t> fpnsAreaOffset;
  Le<uint32_t> fpnsAreaSize;
  std::byte reserved1064[8];
  Le<uint32_t> afTileAreaOffset;
  Le<uint32_t> afTileAreaSize;
  Le<uint32_t> miscDMASize;
  uint8_t afHorizontalBand;  ///< Always 0.
  uint8_t reserved1085;
  uint8_t afBandPass0Band;
  uint8_t afBandPass1Band;
  uint8_t afHorizontalIIRBand;
  uint8_t afVerticalIIRBand;
  Le<uint16_t> lumaColumnSumEnable;
  Le<uint16_t> lumaColumns;  ///< Width of the row-sum region.
  std::byte reserved1094[2];
  Le<uint16_t> hist0BEnable;  ///< 3,072 bytes.
  std::byte reserved1098[2];
  Le<uint32_t> zero1100;
  std::byte reserved1104[2];
  uint8_t afBandPass2Band;
  uint8_t afBandPass3Band;
  std::byte reserved1108[4];
};
static_assert(sizeof(_FE_3A_Stats_Q8) == 1112);
static_assert(
    offsetof(_FE_3A_Stats_Q8, aeWindowSize) == 4 &&
    offsetof(_FE_3A_Stats_Q8, awbWindowSize) == 36 &&
    offsetof(_FE_3A_Stats_Q8, afWindowSize) == 68 &&
    offsetof(_FE_3A_Stats_Q8, aeWindowEnable) == 132 &&
    offsetof(_FE_3A_Stats_Q8, awbWindowEnable) == 140 &&
    offsetof(_FE_3A_Stats_Q8, afWindowEnable) == 148 &&
    offsetof(_FE_3A_Stats_Q8, aePresent) == 164 && offsetof(_FE_3A_Stats_Q8, awbPresent) == 166 &&
    offsetof(_FE_3A_Stats_Q8, lumaRowSumEnable) == 168 &&
    offsetof(_FE_3A_Stats_Q8, zero176) == 176 && offsetof(_FE_3A_Stats_Q8, hist1Enable) == 180 &&
    offsetof(_FE_3A_Stats_Q8, shiftH) == 182 && offsetof(_FE_3A_Stats_Q8, zero184) == 184 &&
    offsetof(_FE_3A_Stats_Q8, tileRegionWidth) == 188 &&
    offsetof(_FE_3A_Stats_Q8, numTilesX) == 192 && offsetof(_FE_3A_Stats_Q8, tileOriginX) == 196 &&
    offsetof(_FE_3A_Stats_Q8, cropScaleWidth) == 200 &&
    offsetof(_FE_3A_Stats_Q8, thumbnailSize) == 204 &&
    offsetof(_FE_3A_Stats_Q8, thumbnailEnable) == 212 &&
    offsetof(_FE_3A_Stats_Q8, thumbnailCellWidth) == 224 &&
    offsetof(_FE_3A_Stats_Q8, thumbnailCount) == 228 &&
    offsetof(_FE_3A_Stats_Q8, localHistSize) == 232 &&
    offsetof(_FE_3A_Stats_Q8, localHistBlockWidth) == 240 &&
    offsetof(_FE_3A_Stats_Q8, fpnsSize) == 244 &&
    offsetof(_FE_3A_Stats_Q8, faceAFWindowIndex) == 250 &&
    offsetof(_FE_3A_Stats_Q8, faceSize) == 252 &&
    offsetof(_FE_3A_Stats_Q8, floatingAFWindowIndex) == 256 &&
    offsetof(_FE_3A_Stats_Q8, floatingAFWindowSize) == 260 &&
    offsetof(_FE_3A_Stats_Q8, aeExtendedMask) == 264 &&
    offsetof(_FE_3A_Stats_Q8, faceRegionX) == 272 &&
    offsetof(_FE_3A_Stats_Q8, faceAFWindowSize) == 280 &&
    offsetof(_FE_3A_Stats_Q8, motionRecords) == 284 &&
    offsetof(_FE_3A_Stats_Q8, motionStride) == 296 && offsetof(_FE_3A_Stats_Q8, afTileX) == 520 &&
    offsetof(_FE_3A_Stats_Q8, afTileColumns) == 528 && offsetof(_FE_3A_Stats_Q8, zero536) == 536 &&
    offsetof(_FE_3A_Stats_Q8, overlayRegion) == 540 &&
    offsetof(_FE_3A_Stats_Q8, afTileSetWidth) == 572 &&
    offsetof(_FE_3A_Stats_Q8, afTileSetCount) == 748 &&
    offsetof(_FE_3A_Stats_Q8, preScaleH) == 844 && offsetof(_FE_3A_Stats_Q8, afWindowX) == 852 &&
    offsetof(_FE_3A_Stats_Q8, afWindowY) == 916 &&
    offsetof(_FE_3A_Stats_Q8, miscAreaOffset) == 992 &&
    offsetof(_FE_3A_Stats_Q8, tileAreaOffset) == 1008 &&
    offsetof(_FE_3A_Stats_Q8, thumbnailAreaOffset) == 1024 &&
    offsetof(_FE_3A_Stats_Q8, localHistAreaOffset) == 1040 &&
    offsetof(_FE_3A_Stats_Q8, fpnsAreaOffset) == 1056 &&
    offsetof(_FE_3A_Stats_Q8, afTileAreaOffset) == 1072 &&
    offsetof(_FE_3A_Stats_Q8, miscDMASize) == 1080 &&
    offsetof(_FE_3A_Stats_Q8, afHorizontalBand) == 1084 &&
    offsetof(_FE_3A_Stats_Q8, afBandPass0Band) == 1086 &&
    offsetof(_FE_3A_Stats_Q8, afVerticalIIRBand) == 1089 &&
    offsetof(_FE_3A_Stats_Q8, lumaColumnSumEnable) == 1090 &&
    offsetof(_FE_3A_Stats_Q8, lumaColumns) == 1092 &&
    offsetof(_FE_3A_Stats_Q8, hist0BEnable) == 1096 &&
    offsetof(_FE_3A_Stats_Q8, zero1100) == 1100 &&
    offsetof(_FE_3A_Stats_Q8, afBandPass2Band) == 1106 &&
    offsetof(_FE_3A_Stats_Q8, afBandPass3Band) == 1107);

/// The results of one AE/AWB window: six groups of four words, in the order of the engine's
/// result registers. Its first sixteen words have the form of a tile.
struct _AEAWB_Stat_Elem {
  Le<uint32_t> word[24];
};
static_assert(sizeof(_AEAWB_Stat_Elem) == 96);

/// The results of one AF window. A 64-bit sum holds its first register group's word low and its
/// second's high.
struct _AF_Stat_Elem_Q8 {
  Le<uint64_t> sum[4];
  Le<uint64_t> sum2[4];
  Le<uint32_t> count[4];
  Le<uint64_t> sum3[2];
  Le<uint64_t> peak[4];  ///< Low words only.
  Le<uint64_t> bandSum[6];
  Le<uint64_t> bandSum2[6];
  Le<uint32_t> bandCount[6];
};
static_assert(sizeof(_AF_Stat_Elem_Q8) == 248 && offsetof(_AF_Stat_Elem_Q8, sum2) == 32 &&
              offsetof(_AF_Stat_Elem_Q8, count) == 64 && offsetof(_AF_Stat_Elem_Q8, sum3) == 80 &&
              offsetof(_AF_Stat_Elem_Q8, bandCount) == 224);

/// The AF window results with the low words of the 64-bit sums only, and without two counts.
struct _AF_Stat_Elem_8Bit_Q8 {
  Le<uint32_t> word[34];
};
static_assert(sizeof(_AF_Stat_Elem_8Bit_Q8) == 136);

/// One tile: red, green, blue sums and pixel counts, one word per pixel filter PF0-PF2 and a
/// fourth; PF1's green word holds luma.
struct _TILE_Stat_Elem {
  Le<uint32_t> red[4];
  Le<uint32_t> green[4];
  Le<uint32_t> blue[4];
  Le<uint32_t> count[4];
};
static_assert(sizeof(_TILE_Stat_Elem) == 64);

/// The statistics colour conversion: a colour matrix, a conversion matrix with its offsets, and
/// the values after them.
struct sFEStatCSCConfig {
  Le<int16_t> ccm[9];
  Le<int16_t> csc[9];  ///< Q12; entries 3 and 6 are the rotation's cosine and sine.
  Le<int16_t> offset[3];
  Le<uint16_t> value[6];
  Le<uint16_t> pair[2];
  uint8_t flag;
  uint8_t reserved59;
};
static_assert(sizeof(sFEStatCSCConfig) == 60 && offsetof(sFEStatCSCConfig, flag) == 58);

/// The second colour conversion: nine coefficients, nine values, a pair and the flag.
struct sFEStatCSC2Config {
  Le<int16_t> csc[9];
  Le<uint16_t> value[9];
  Le<uint16_t> pair[2];
  uint8_t flag;
  uint8_t reserved41;
};
static_assert(sizeof(sFEStatCSC2Config) == 42 && offsetof(sFEStatCSC2Config, flag) == 40);

/// The chroma-histogram set-up.
struct sFEStatColorHistConfig {
  Le<uint16_t> lumaThreshold[15];
  uint8_t binSelect[16];  ///< Low 4 bits.
  Le<uint16_t> range;     ///< Above 256 the chroma values are scaled by 256.
  Le<uint32_t> scaleA;    ///< 17 bits.
  Le<uint16_t> rangeB;
  std::byte reserved54[2];
  Le<uint32_t> scaleB;
};
static_assert(sizeof(sFEStatColorHistConfig) == 60 &&
              offsetof(sFEStatColorHistConfig, scaleA) == 48 &&
              offsetof(sFEStatColorHistConfig, scaleB) == 56);

}  // namespace q6isp
