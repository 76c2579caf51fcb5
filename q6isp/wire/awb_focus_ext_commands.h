// The records of the white-balance and focus extension commands (groups 0x83 and 0x84) that the
// channel controller reads itself. List commands carry a count at byte 12 and the entries from
// byte 16 (sCIspCmdChList of channel_values.h); the white-balance filter reads the entries, as many
// as the record holds. The focus records that the focus filter takes whole are in af_commands.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_VELMO_CH_AWB_HISTOGRAM_WEIGHT_SET: a byte count, at most kMaxEntries.
struct sCIspCmdVelmoChAWBHistogramWeightSet {
  static constexpr uint8_t kMaxEntries = 6;

  sCIspControllerCmdHdrCh head;
  uint8_t count;
  std::byte pad13[3];
};
static_assert(sizeof(sCIspCmdVelmoChAWBHistogramWeightSet) == 16);

/// CISP_CMD_VELMO_CH_AWB_2D_CCM_SET: six blocks of a 3 × 3 matrix.
struct sCIspCmdVelmoChAWB2DCCMSet {
  static constexpr size_t kBlocks = 6, kCoefficients = 9;

  sCIspControllerCmdHdrCh head;
  Le<int16_t> blocks[kBlocks][kCoefficients];
};
static_assert(sizeof(sCIspCmdVelmoChAWB2DCCMSet) == 120 &&
              offsetof(sCIspCmdVelmoChAWB2DCCMSet, blocks[1]) == 30 &&
              offsetof(sCIspCmdVelmoChAWB2DCCMSet, blocks[5]) == 102);

/// CISP_CMD_VELMO_CH_AWB_CALIBRATION_MATRIX_GET's reply.
struct sCIspCmdVelmoChAWBCalibrationMatrixGet {
  static constexpr size_t kCoefficients = 9;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> first;
  Le<uint32_t> second;
  Le<int32_t> matrixA[kCoefficients];
  Le<int32_t> matrixB[kCoefficients];
};
static_assert(sizeof(sCIspCmdVelmoChAWBCalibrationMatrixGet) == 92 &&
              offsetof(sCIspCmdVelmoChAWBCalibrationMatrixGet, matrixA) == 20 &&
              offsetof(sCIspCmdVelmoChAWBCalibrationMatrixGet, matrixB) == 56);

/// CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_CONTROL: a control word and the phase-detection engine's
/// control data.
struct sCIspCmdVelmoChAFFocusPixelsControl {
  static constexpr size_t kDataSize = 36;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> value;
  std::byte data[kDataSize];
};
static_assert(sizeof(sCIspCmdVelmoChAFFocusPixelsControl) == 52 &&
              offsetof(sCIspCmdVelmoChAFFocusPixelsControl, data) == 16);

}  // namespace q6isp::wire
