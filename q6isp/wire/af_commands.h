// The host's focus command records that the channel controller hands to the focus filter whole.
// The filter reads its arguments at fixed bytes and writes replies over them; the engine's debug
// buffers and the scan-history reply are the largest records of the focus set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/host_metadata_af.h"

namespace q6isp::wire {

/// CISP_CMD_VELMO_CH_AF_CONTINUOUS_FOCUS_ENABLE (0x840F).
struct sCIspCmdVelmoChAFContinuousFocusEnable {
  sCIspControllerCmdHdrCh head;
  uint8_t enable;
  uint8_t mode;  ///< 1 single AF, 2 peak tracking; anything else automatic.
};
static_assert(sizeof(sCIspCmdVelmoChAFContinuousFocusEnable) == 14 &&
              offsetof(sCIspCmdVelmoChAFContinuousFocusEnable, enable) == 12);

/// CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_SET and _GET (0x840B, 0x840C): the engine's five
/// matrix-mode parameters in its own order.
struct sCIspCmdVelmoChAFMatrixModeConfig {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> values[5];
};
static_assert(sizeof(sCIspCmdVelmoChAFMatrixModeConfig) == 22);
using sCIspCmdVelmoChAFMatrixModeConfigSet = sCIspCmdVelmoChAFMatrixModeConfig;
using sCIspCmdVelmoChAFMatrixModeConfigGet = sCIspCmdVelmoChAFMatrixModeConfig;

/// CISP_CMD_VELMO_CH_AF_MATRIX_MODE_DEBUG_GET (0x840D): the engine fills the five buffers and
/// answers two words.
struct sCIspCmdVelmoChAFMatrixModeDebugGet {
  sCIspControllerCmdHdrCh head;
  std::byte buffer0[64];
  std::byte buffer1[16];
  std::byte buffer2[16];
  std::byte buffer3[40];
  std::byte buffer4[2560];
  Le<uint32_t> resultWord;
  Le<uint16_t> resultHalf;
};
static_assert(offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, buffer1) == 76 &&
              offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, buffer2) == 92 &&
              offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, buffer3) == 108 &&
              offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, buffer4) == 148 &&
              offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, resultWord) == 2708 &&
              offsetof(sCIspCmdVelmoChAFMatrixModeDebugGet, resultHalf) == 2712 &&
              sizeof(sCIspCmdVelmoChAFMatrixModeDebugGet) == 2714);

/// CISP_CMD_VELMO_CH_AF_SCAN_HISTORY_GET (0x840E) reply: the positions of the last scan and the
/// 16 windows' score histories (2,052 bytes a window).
struct sCIspCmdVelmoChAFScanHistoryGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> count;
  Le<uint16_t> positions[256];
  sCIspAFScoreHistory history;
};
static_assert(offsetof(sCIspCmdVelmoChAFScanHistoryGet, positions) == 16 &&
              offsetof(sCIspCmdVelmoChAFScanHistoryGet, history) == 528 &&
              sizeof(sCIspCmdVelmoChAFScanHistoryGet) == 33360);

}  // namespace q6isp::wire
