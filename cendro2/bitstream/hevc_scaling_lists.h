// HEVC scaling_list_data (ITU-T H.265 7.3.4), and the firmware's own quantisation matrices.
#pragma once

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/hevc_parameter_sets.h"

namespace cendro {

void write_scaling_list_data(WriteBits& bits, const HevcScalingListData& lists);

/// Fills in the matrices that every picture parameter set after the first carries.
void GenerateScalingListDataPPS(HevcScalingListData& lists);

/// The firmware's own 4x4 (`size` 0) or 8x8 matrix of one prediction kind, row by row.
const uint8_t* FirmwareScalingMatrix(unsigned size, bool inter);

}  // namespace cendro
