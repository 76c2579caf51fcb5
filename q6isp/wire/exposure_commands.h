// The channel commands of the exposure set (0x02xx) whose records hold more than one value: the
// exposure/gain table, manual exposure, the flash trigger, the exposure filter's parameters and
// stability, the bracketing modes and the paired limits. Frame rates and gains are 8.8 fixed
// point; exposure times are µs unless named nanoseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// One entry of the exposure/gain table.
struct sCIspAEExpGainEntry {
  Le<uint64_t> exposureNs;
  Le<uint32_t> gain;
};
static_assert(sizeof(sCIspAEExpGainEntry) == 12);

/// CISP_CMD_CH_AE_INTEGRATION_TABLE_SET (0x0240) and _GET (0x0241).
struct sCIspCmdChAEIntegrationTable {
  static constexpr uint16_t kMostEntries = 16;
  static constexpr uint32_t kTypeCount = 9;  ///< Types 0 to 8.
  /// The table whose copy the channel keeps.
  static constexpr uint32_t kKeptType = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> type;
  Le<uint16_t> count;
  uint8_t flag;  ///< 1: the entries are converted and printed.
  std::byte pad19;
  sCIspAEExpGainEntry entries[kMostEntries];
};
static_assert(sizeof(sCIspCmdChAEIntegrationTable) == 212 &&
              offsetof(sCIspCmdChAEIntegrationTable, count) == 16 &&
              offsetof(sCIspCmdChAEIntegrationTable, flag) == 18 &&
              offsetof(sCIspCmdChAEIntegrationTable, entries) == 20);

/// CISP_CMD_CH_AE_INTEGRATION_GAIN_SET (0x023C): manual exposure.
struct sCIspCmdChAEIntegrationGainSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> exposureTime;
  Le<uint16_t> analogGain;
  Le<uint16_t> ispGain;
  Le<uint16_t> digitalGain;
  std::byte pad22[2];
  Le<uint32_t> tag;
  Le<uint32_t> frameRate;  ///< 0: none.
};
static_assert(sizeof(sCIspCmdChAEIntegrationGainSet) == 32 &&
              offsetof(sCIspCmdChAEIntegrationGainSet, digitalGain) == 20 &&
              offsetof(sCIspCmdChAEIntegrationGainSet, tag) == 24 &&
              offsetof(sCIspCmdChAEIntegrationGainSet, frameRate) == 28);

/// CISP_CMD_CH_AE_STROBE_PARAM_SET (0x021C): the flash trigger.
struct sCIspCmdChAEStrobeParamSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> focusHint;
  Le<uint16_t> value14;
  Le<uint32_t> value16;
  Le<uint32_t> value20;
  Le<uint32_t> value24;
  Le<uint16_t> value28;
  std::byte pad30[2];
  Le<uint32_t> oisBracketingMode;
  Le<uint32_t> cameraMask;
  Le<uint32_t> value40;
};
static_assert(sizeof(sCIspCmdChAEStrobeParamSet) == 44 &&
              offsetof(sCIspCmdChAEStrobeParamSet, value28) == 28 &&
              offsetof(sCIspCmdChAEStrobeParamSet, oisBracketingMode) == 32 &&
              offsetof(sCIspCmdChAEStrobeParamSet, value40) == 40);

/// The same with the word at 44, which is read only from a record of exactly this length.
struct sCIspCmdChAEStrobeParamSetLong {
  sCIspCmdChAEStrobeParamSet params;
  Le<uint32_t> value44;
};
static_assert(sizeof(sCIspCmdChAEStrobeParamSetLong) == 48);

/// CISP_CMD_CH_AE_PARAM_GET (0x0212) reply: words 1-4, 8 and 10 of the exposure filter's
/// control parameters.
struct sCIspCmdChAEParamGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> words[6];
};
static_assert(sizeof(sCIspCmdChAEParamGet) == 36);

/// CISP_CMD_CH_AE_STABLE_GET (0x0253) reply.
struct sCIspCmdChAEStableGet {
  sCIspControllerCmdHdrCh head;
  uint8_t stable;
  uint8_t underExposed;
  uint8_t overExposed;
};
static_assert(sizeof(sCIspCmdChAEStableGet) == 15);

/// CISP_CMD_CH_AE_BIAS_EXPOSURE_SET (0x0204).
struct sCIspCmdChAEBiasExposureSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> bias;
  std::byte pad14[2];
  Le<uint32_t> step;
};
static_assert(sizeof(sCIspCmdChAEBiasExposureSet) == 20);

/// CISP_CMD_CH_AE_BRACKETING_MODE_SET (0x0234).
struct sCIspCmdChAEBracketingModeSet {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> bracketingMode;
  std::byte pad14[2];
  Le<uint32_t> oisBracketingMode;
};
static_assert(sizeof(sCIspCmdChAEBracketingModeSet) == 20 &&
              offsetof(sCIspCmdChAEBracketingModeSet, oisBracketingMode) == 16);

/// CISP_CMD_CH_AE_PANO_LIMIT_SET (0x0237).
struct sCIspCmdChAEPanoLimitSet {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> up;
  Le<int16_t> down;
};
static_assert(sizeof(sCIspCmdChAEPanoLimitSet) == 16);

/// CISP_CMD_CH_AE_EVMINUS_MINMAX_SET (0x023E) and _GET (0x023F).
struct sCIspCmdChAEEVMinusMinMax {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> minimum;
  Le<uint16_t> maximum;
};
static_assert(sizeof(sCIspCmdChAEEVMinusMinMax) == 16);

/// CISP_CMD_CH_AE_2WAYSPEED_SET (0x0243) and _GET (0x0244).
struct sCIspCmdChAE2WaySpeed {
  sCIspControllerCmdHdrCh head;
  uint8_t lightToShadow;
  uint8_t shadowToLight;
};
static_assert(sizeof(sCIspCmdChAE2WaySpeed) == 14);

/// CISP_CMD_CH_AE_LUX_CALC_PARAMS_SET (0x0221).
struct sCIspCmdChAELuxCalcParamsSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> params[2];
};
static_assert(sizeof(sCIspCmdChAELuxCalcParamsSet) == 20);

}  // namespace q6isp::wire
