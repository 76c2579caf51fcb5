// What the stabiliser takes from a frame's `sMetaData` record besides its head (time stamp, readout
// time, frame rate, binning): the sensor's timing rows, the exposure and the lens position. Each is
// read from the record field that the capture line already writes, under that field's own name; the
// record keeps no block of its own for the stabiliser.
#pragma once

#include <cstdint>

namespace q6isp {
struct sMetaData;
}

namespace vis {

struct FrameInputs {
  uint32_t sensorOutputRows;  ///< The configuration's output height.
  uint32_t exposureTime;      ///< µs.
  uint32_t rowOffset[2];      ///< Of the used window in the readout; their sum is its first row.
  uint16_t totalRows;         ///< Rows of the readout, over which the readout time runs.
  uint16_t focusPosition;     ///< Logical, 0 to 255.
  uint8_t lensShiftUnit;      ///< Non-zero: lens shifts in the pixel scale's own unit.

  uint32_t FirstRowOffset() const { return rowOffset[0] + rowOffset[1]; }
};

FrameInputs FrameInputsOf(const q6isp::sMetaData& record);

}  // namespace vis
