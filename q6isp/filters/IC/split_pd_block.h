// The frame record's split phase-detection block, taken from the sensor's split-readout record.
// Both capture lines fill it the same way, at frame done and on a zoom step, and the host's
// split section is written from it.
#pragma once

#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp::capture {

/// Every field of the block but its on byte, which the caller sets from the sensor.
inline void SplitPDBlockFromSensor(sMetaDataSplitPD& block, const sSensorSplitPDConfig& split,
                                   uint64_t timeUs) {
  block.timeUs = timeUs;
  // The sensor record's six words after the region: the frame size, the luminance width, its
  // padded form, the values a line, the lines a side and the packet size.
  const uint32_t words[6] = {split.frameSize,   split.lumaWidth, split.paddedLumaWidth,
                             split.lumaSamples, split.lumaLines, split.packetSize};
  for (size_t k = 0; k < 6; ++k) block.offsetPitch[k] = words[k];
  block.pixelCount = split.capacity;
  // Kind 1 for 10-bit luminance values, 2 for 12-bit.
  block.pattern = split.pixelFormat != 0 ? 1 : 2;
  block.startX = split.xStart;
  block.startY = split.yStart;
  block.width = split.xEnd - split.xStart + 1;
  block.height = split.yEnd - split.yStart + 1;
  block.lineMask = static_cast<uint8_t>(1u << (split.hScaling & 7));
  block.secondMode = split.secondScaling;
}

}  // namespace q6isp::capture
