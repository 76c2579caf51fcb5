// The records and selectors of the statistics filter's configuration interface. Records that the
// statistics driver takes whole (the colour conversions and the colour histogram) are the
// driver's; the rest are the filter's own. All live only inside the image, so they are plain
// structures at natural alignment; the lens-shading record is also read from a host table and so
// has a fixed layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/drivers/FE/fe_stats_types.h"
#include "q6isp/wire/geometry.h"

using q6isp::sFEStatColorHistConfig;
using q6isp::sFEStatCSC2Config;
using q6isp::sFEStatCSCConfig;
using q6isp::wire::sBTRect;

/// 1 re-feeds frames from memory, 2 streams them from the sensor.
using eStreamingMode = uint32_t;
/// 1 runs the statistics block from both register banks, alternating per frame.
using eBankOpMode = uint32_t;

using eFEStatsPixelOutputSrc = int32_t;
using eFEStatsPixelOutputDest = int32_t;
using eColorChannel = uint32_t;  // 0-3: R, Gr, Gb, B.

/// The components of the statistics block that have an enable or a region of their own.
inline constexpr eCFEStatComponent kComponentDPR = 0, kComponentBLC = 1, kComponentIBLC = 2,
                                   kComponentColorHist = 3, kComponentLumaSum = 4,
                                   kComponentHist0 = 5, kComponentHist1 = 6, kComponentTiles = 7,
                                   kComponentLSC = 8, kComponentThumbnail = 9,
                                   kComponentLocalHist = 10, kComponentFPNS = 11,
                                   kComponentSlin = 12, kComponentSDEC = 13, kComponentHist0B = 14,
                                   kComponentAFTile = 15, kComponentCount = 16;

/// All sixteen AF windows at once.
struct sCFEStatAFWindowsSet {
  sBTRect rect[q6isp::kAFWindows];
  uint8_t enable[q6isp::kAFWindows];
};
static_assert(sizeof(sCFEStatAFWindowsSet) == 272);

/// Which pixel filters feed a window or the tiles: four selections, one nibble each in hardware.
struct sCFEStatPixelFilterSelect {
  uint8_t select[4];
};
static_assert(sizeof(sCFEStatPixelFilterSelect) == 4);

/// What ConfigGet answers: the statistics buffer a consumer must supply.
struct sCFEStatConfig {
  uint64_t size;
  uint64_t alignment;
};

/// A lens-shading grid and its table. Also the layout of the record in a host shading table.
struct sCLSCConfig {
  base::Le<uint32_t> firstPixel;  ///< eFEFirstPixelType.
  base::Le<uint16_t> gridIntervalX;
  base::Le<uint16_t> gridIntervalY;
  base::Le<uint16_t> gridOffsetX;
  base::Le<uint16_t> gridOffsetY;
  base::Le<uint16_t> gridSpacingX;
  base::Le<uint16_t> gridSpacingY;
  base::Le<uint64_t> tableAddress;  ///< Device address.
  base::Le<uint32_t> tableSize;
  std::byte reserved28[4];
};
static_assert(sizeof(sCLSCConfig) == 32 && offsetof(sCLSCConfig, tableAddress) == 16);

struct sCFEStatPixelFilterConfig {
  uint32_t index;
  eFEStatsColor color;
  eFEStatsPFCondSel condition;
  uint16_t window[4];
  int32_t value[4];
  uint16_t lumaMin;
  uint16_t lumaMax;
  uint8_t enable;
};

struct sCFEStatHist0Config {
  uint32_t scale[3];
  uint16_t offset[3];
  uint32_t color;
};

struct sCFEStatHist1Config {
  uint32_t scale[4];
  uint16_t offset[4];
};

struct sCFEStatThumbnailConfig {
  uint16_t index;  ///< 0-5.
  uint16_t enable;
  uint32_t generator;  ///< eFEStatsThumbnailGenSel.
  uint32_t input;      ///< eFEStatsThumbnailInputSel.
};

struct sCFEStatLocalhistConfig {
  uint32_t input;  ///< eFEStatsLocalHistInputSel.
  uint16_t blockWidth;
  uint16_t blockHeight;
};

/// Words 4-7 are horizontal and words 8-11 vertical coordinates, in input pixels.
struct sCFEStatFPNSConfig {
  uint32_t word[16];
};

/// The row and column sums' extent: two words the controller leaves 0, then the lengths of both
/// sums, which the controller sets to the window's height.
struct sCFEStatFPNSSize {
  uint32_t reserved[2];
  uint16_t rowLength;
  uint16_t columnLength;
};
static_assert(sizeof(sCFEStatFPNSSize) == 12);

/// How the statistics buffers are handed to the consumers; byte 0 set keeps the host metadata in
/// the white-balance message even when a statistics buffer exists.
struct sCFEStatsOutConfig {
  uint8_t value[9];
};
