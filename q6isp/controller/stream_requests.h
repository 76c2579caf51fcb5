// What the host last asked of a channel's stream geometry and outputs: the front-end scaler's
// crop and size, the back-end and YCC crops with whether one was sent, the YCC outputs' strides
// and format, the zoom command that output changes re-apply while streaming, and a few switches
// that the flow and the processing blocks read. One record a channel, inside the channel record;
// written only by the two-channel layer's stream commands, read by the crop and FES operations.
#pragma once

#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "q6isp/wire/zoom_commands.h"

namespace q6isp {

struct sDSCStreamRequests {
  wire::sBTRect fesCropRequest;
  uint16_t fesSizeRequest[2];  ///< Width, height.
  /// The FES output size follows the requested crops.
  bool fesAutoAdjust;
  wire::sBTRect besCropRequest[2];
  bool besCropSet[2];
  wire::sBTRect yccCropRequest;
  bool yccCropSet;
  uint32_t yccStride;         ///< Bytes a row of the YCC output.
  uint32_t yccCaptureStride;  ///< Bytes a row of the YCC capture output.
  uint32_t yccOutputFormat;
  /// The channel's last zoom command, re-applied when an output changes while streaming.
  wire::sCIspCmdChZoomFactorSet keptZoomCommand;
  bool cfovEnable;
  /// Side-by-side processing asked for; the flow-type decision reads it.
  bool sbsRequest;
  /// Both set on VHDR enable, both cleared on disable.
  bool vhdrFlags[2];
};

}  // namespace q6isp
