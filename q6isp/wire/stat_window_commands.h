// The host's statistics-window and focus commands on a camera channel: exposure, white-balance and
// focus windows in thousandths of the image, the statistics grid, the statistics stage's colour
// conversions and colour histogram, its pixel output and its focus filters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp::wire {

/// A window set or read (0x8200, 0x8204, 0x8302, 0x8303, 0x8400, 0x8401): a read answers at `rect`.
struct sCIspCmdVelmoChWindowParam {
  sCIspControllerCmdHdrCh head;
  Le<int32_t> index;
  sCIspRectNormalized rect;
};
static_assert(sizeof(sCIspCmdVelmoChWindowParam) == 24 &&
              offsetof(sCIspCmdVelmoChWindowParam, rect) == 16);

/// CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_SET (0x8403): a weight a focus window; 0 disables it.
struct sCIspCmdVelmoChAFWindowWeightSet {
  static constexpr size_t kWindows = 16;

  sCIspControllerCmdHdrCh head;
  uint8_t weights[kWindows];
};
static_assert(sizeof(sCIspCmdVelmoChAFWindowWeightSet) == 28);

/// CISP_CMD_VELMO_CH_AF_WINDOW_FD_CONFIG (0x8404).
struct sCIspCmdVelmoChAFWindowFDConfig {
  static constexpr uint16_t kWindowOff = 0xFFFF;
  static constexpr uint16_t kDefaultScale = 0x1000;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> window;
  Le<uint16_t> scale;  ///< 0 is answered as the default.
};
static_assert(sizeof(sCIspCmdVelmoChAFWindowFDConfig) == 16);

/// CISP_CMD_VELMO_CH_FESTAT_CONFIG_GET (0xC000).
struct sCIspCmdVelmoChFEStatConfigGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> outputId;
  Le<uint32_t> bufferSize;
  Le<uint32_t> bufferAlignment;
};
static_assert(sizeof(sCIspCmdVelmoChFEStatConfigGet) == 24);

/// CISP_CMD_VELMO_CH_TILE_REGION_SET (0xC001).
struct sCIspCmdVelmoChTileRegionSet {
  sCIspControllerCmdHdrCh head;
  sCIspRectNormalized rect;
  Le<uint16_t> blockWidth;
  Le<uint16_t> blockHeight;
};
static_assert(sizeof(sCIspCmdVelmoChTileRegionSet) == 24);

/// CISP_CMD_VELMO_CH_CSC_CONFIG_SET and _GET (0xC005, 0xC006): the colour matrix, the conversion,
/// its offsets and its six limits.
struct sCIspCmdVelmoChCSCConfig {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> ccm[9];
  Le<int16_t> csc[9];
  Le<int16_t> offset[3];
  Le<uint16_t> value[6];
};
static_assert(sizeof(sCIspCmdVelmoChCSCConfig) == 66);

/// CISP_CMD_VELMO_CH_CSC2_CONFIG_SET and _GET (0xC007, 0xC008).
struct sCIspCmdVelmoChCSC2Config {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> csc[9];
  Le<uint16_t> value[9];
  Le<uint16_t> pair[2];
  uint8_t flag;
};
static_assert(sizeof(sCIspCmdVelmoChCSC2Config) == 53 &&
              offsetof(sCIspCmdVelmoChCSC2Config, flag) == 52);

/// CISP_CMD_VELMO_CH_COLOR_HIST_CONFIG_SET and _GET (0xC009, 0xC00A).
struct sCIspCmdVelmoChColorHistConfig {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> scaleA;
  Le<uint32_t> scaleB;
  Le<uint16_t> range;
  Le<uint16_t> rangeB;
  Le<uint16_t> lumaThreshold[15];
  uint8_t binSelect[16];
};
static_assert(sizeof(sCIspCmdVelmoChColorHistConfig) == 70 &&
              offsetof(sCIspCmdVelmoChColorHistConfig, range) == 20 &&
              offsetof(sCIspCmdVelmoChColorHistConfig, lumaThreshold) == 24 &&
              offsetof(sCIspCmdVelmoChColorHistConfig, binSelect) == 54);

/// CISP_CMD_VELMO_CH_CSC_GAMMA_SET (0xC00B).
struct sCIspCmdVelmoChCSCGammaSet {
  static constexpr size_t kEntries = 257;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> table[kEntries];
};
static_assert(sizeof(sCIspCmdVelmoChCSCGammaSet) == 526);

/// CISP_CMD_VELMO_CH_COLOR_HIST_CAPTURE (0xC00C): the statistics stage writes the next colour
/// histogram into `histogram`, after the command has been answered.
struct sCIspCmdVelmoChColorHistCapture {
  static constexpr size_t kHistogramBytes = 16384;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> histogram[kHistogramBytes / 4];
};
static_assert(sizeof(sCIspCmdVelmoChColorHistCapture) == 12 + 16384);

/// What the statistics stage writes out as pixels for one host source, and where it goes.
struct sCIspStatPixelOutputInfo {
  Le<uint16_t> stepH;
  Le<uint16_t> stepV;
  Le<uint16_t> bytesPerSample;
  Le<uint16_t> width;
  Le<uint16_t> height;
  uint8_t reserved10[2];
  Le<uint32_t> outputId;   ///< The channel's statistics pool: 31 · channel + 4.
  Le<uint32_t> alignment;  ///< Bytes; always 64.
};
static_assert(sizeof(sCIspStatPixelOutputInfo) == 20 &&
              offsetof(sCIspStatPixelOutputInfo, outputId) == 12);

/// CISP_CMD_VELMO_CH_STATPIXELDMAOUTPUT_SOURCE_SET and _INFO_GET (0xC00E, 0xC00F).
struct sCIspCmdVelmoChStatPixelOutput {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> source;  ///< 1-9; any other value: none.
  sCIspStatPixelOutputInfo info;
};
static_assert(sizeof(sCIspCmdVelmoChStatPixelOutput) == 36 &&
              offsetof(sCIspCmdVelmoChStatPixelOutput, info) == 16);

/// CISP_CMD_VELMO_CH_AFFILTER_COEFF_SET and _GET (0xC010, 0xC011).
struct sCIspCmdVelmoChAFFilterCoeff {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> colorSpace;  ///< 0 or 1; others do nothing.
  Le<uint16_t> index;
  Le<int16_t> coefficients[9];
};
static_assert(sizeof(sCIspCmdVelmoChAFFilterCoeff) == 36 &&
              offsetof(sCIspCmdVelmoChAFFilterCoeff, coefficients) == 18);

/// CISP_CMD_VELMO_CH_EDGE_MAP_CONFIGURE (0xC012): the own and the partner pipe's pixel output.
struct sCIspCmdVelmoChEdgeMapConfigure {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> ownSource;
  Le<uint32_t> partnerSource;
  sCIspStatPixelOutputInfo own;
  sCIspStatPixelOutputInfo partner;
};
static_assert(sizeof(sCIspCmdVelmoChEdgeMapConfigure) == 60 &&
              offsetof(sCIspCmdVelmoChEdgeMapConfigure, own) == 20 &&
              offsetof(sCIspCmdVelmoChEdgeMapConfigure, partner) == 40);

/// CISP_CMD_VELMO_CH_AFHORZFILT_COEFF_SET (0xC013).
struct sCIspCmdVelmoChAFHorzFiltCoeff {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> coefficients[16];
};
static_assert(sizeof(sCIspCmdVelmoChAFHorzFiltCoeff) == 44);

/// CISP_CMD_VELMO_CH_AFHORZFILT_ENABLE_SET (0xC014).
struct sCIspCmdVelmoChAFHorzFiltEnable {
  sCIspControllerCmdHdrCh head;
  uint8_t enables[4];
};
static_assert(sizeof(sCIspCmdVelmoChAFHorzFiltEnable) == 16);

/// CISP_CMD_VELMO_CH_AFHORZFILT_SUMMODE_SET (0xC015).
struct sCIspCmdVelmoChAFHorzFiltSumMode {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> mode;
  uint8_t enables[4];
};
static_assert(sizeof(sCIspCmdVelmoChAFHorzFiltSumMode) == 18);

/// CISP_CMD_VELMO_CH_AFHORZFILT_THD_SET (0xC016).
struct sCIspCmdVelmoChAFHorzFiltThd {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> thresholds[4];
};
static_assert(sizeof(sCIspCmdVelmoChAFHorzFiltThd) == 20);

/// CISP_CMD_VELMO_CH_ROW_COL_SUM_WINDOW_PARAM_SET (0xC018).
struct sCIspCmdVelmoChRowColSumWindow {
  sCIspControllerCmdHdrCh head;
  sCIspRectNormalized rect;
};
static_assert(sizeof(sCIspCmdVelmoChRowColSumWindow) == 20);

}  // namespace q6isp::wire
