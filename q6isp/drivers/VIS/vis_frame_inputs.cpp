// The stabiliser's frame inputs, read from the capture line's fields of the frame record.
//
// - Sensor output rows: the sensor section's output height of the configuration.
// - Total rows: the window section's full input height. The capture line's readout time is the
//   line time times that height, so the readout runs over exactly these rows, and a row's offset
//   in them over the total gives its share of the readout time.
// - Row offsets of the used window: the origin rows of the window section's two crops of the
//   readout, the pre-ISP crop and the capture crop, which the capture line takes one after the
//   other; their sum is the first row of the readout that the frame's picture keeps. Both are 0
//   while no crop is set.
// - Exposure time: the exposure record's exposure in microseconds.
// - Focus position: the focus record's target position, the frame's lens position in effect.
// - Lens-shift unit: no field of the record carries it, so it is 0, as every field that the capture
//   line does not name is in its records: the core then divides its lens-shift factor by 1.4.
#include "q6isp/drivers/VIS/vis_frame_inputs.h"

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/frame_record.h"

namespace vis {

FrameInputs FrameInputsOf(const q6isp::sMetaData& record) {
  const q6isp::sMetaDataWindows& windows = record.windows;
  return {
      .sensorOutputRows = record.sensor.outputHeight,
      .exposureTime = q6isp::capture::CaptureExposureOf(record).exposureUs,
      .rowOffset = {static_cast<uint32_t>(windows.preIspCrop.y.get()),
                    static_cast<uint32_t>(windows.captureCrop.y.get())},
      .totalRows = static_cast<uint16_t>(windows.fullInput.height.get()),
      .focusPosition = record.focus.result.position,
      .lensShiftUnit = 0,
  };
}

}  // namespace vis
