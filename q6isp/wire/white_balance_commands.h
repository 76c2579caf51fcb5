// The channel commands of the white-balance set (0x03xx) whose records hold more than one value.
// The white-balance filter takes the whole channel word as its channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_AWB_CCT_MANUAL (0x0305).
struct sCIspCmdChAWBCCTManual {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> cct;  ///< Kelvin.
  Le<uint32_t> tag;
};
static_assert(sizeof(sCIspCmdChAWBCCTManual) == 20);

/// CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET (0x0307).
struct sCIspCmdChAWBBracketingParamsSet {
  static constexpr uint32_t kMostValues = 8;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> count;
  Le<uint32_t> values[kMostValues];
};
static_assert(sizeof(sCIspCmdChAWBBracketingParamsSet) == 48);

/// CISP_CMD_CH_AWB_2ND_GAIN_MANUAL (0x030C).
struct sCIspCmdChAWB2ndGainManual {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> enable;
  Le<uint32_t> gains[3];
};
static_assert(sizeof(sCIspCmdChAWB2ndGainManual) == 28);

/// CISP_CMD_CH_AWB_2ND_GAIN_GET (0x030D) reply.
struct sCIspCmdChAWB2ndGainGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> red;
  Le<uint32_t> green;
  Le<uint32_t> blue;
};
static_assert(sizeof(sCIspCmdChAWB2ndGainGet) == 24);

/// CISP_CMD_CH_AWB_FLASH_GAIN_SET (0x030E).
struct sCIspCmdChAWBFlashGainSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> red;
  Le<uint16_t> green;
  Le<uint16_t> blue;
};
static_assert(sizeof(sCIspCmdChAWBFlashGainSet) == 18);

/// CISP_CMD_CH_AWB_MANUAL_WB_GAIN_SET (0x0312).
struct sCIspCmdChAWBManualWBGainSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> red;
  Le<uint32_t> green;
  Le<uint32_t> blue;
  Le<uint32_t> tag;
};
static_assert(sizeof(sCIspCmdChAWBManualWBGainSet) == 28);

/// CISP_CMD_CH_AWB_MANUAL_CCT_RANGE_GET (0x0313) reply.
struct sCIspCmdChAWBManualCCTRangeGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> lowest;
  Le<uint32_t> highest;
};
static_assert(sizeof(sCIspCmdChAWBManualCCTRangeGet) == 20);

/// CISP_CMD_CH_AWB_MANUAL_COLORCAL_GAIN_SET (0x0314).
struct sCIspCmdChAWBManualColorCalGainSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> redGreen;
  Le<uint32_t> blueGreen;
};
static_assert(sizeof(sCIspCmdChAWBManualColorCalGainSet) == 20);

}  // namespace q6isp::wire
