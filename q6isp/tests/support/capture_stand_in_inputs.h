// What the capture test images' stand-ins hand a capture filter, on either capture line: a
// sensor's split phase-detection readout and a decoded motion record. The scenarios work what the
// filter makes of them out by hand from the values given here.
#pragma once

#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"

namespace capture_test {

/// The readout's capacity: no other word of it holds this value.
inline constexpr uint32_t kSplitCapacity = 0x0012'3450;

/// Gives a split readout its region and the words a sensor derives from it, active or not (the
/// caller sets `capacity`, `capable` and `active`): region {64, 32}-{575, 447} inclusive, so
/// 512 x 416 at 10 bits a value, one value for 8 columns (code 2), 64 values (80 bytes, padded to
/// 128) on each of 208 lines a side; 53,248 bytes in 384-byte packets, the last one of 256 bytes
/// padded to 272, make 53,264. The second code, 3, only differs from the first so that the two
/// cannot be taken for each other.
inline void SplitRegionSet(sSensorSplitPDConfig& split) {
  split.pixelFormat = 1;
  split.xStart = 64;
  split.yStart = 32;
  split.xEnd = 575;
  split.yEnd = 447;
  split.secondScaling = 3;
  split.hScaling = 2;
  split.paddedLineWidth = 128;
  split.frameSize = 53'264;
  split.lumaWidth = 80;
  split.paddedLumaWidth = 128;
  split.lumaSamples = 64;
  split.lumaLines = 208;
  split.packetSize = 384;
}

/// One decoded motion record with ISP time code `code` and mode byte `mode`: the hub's time stamp
/// `code` / 6 + 1,000, attitude w 0.5, x -0.25, gravity {1.0, -2.5, 0}, rotation z 0.125, bias
/// 0.75, acceleration flagged valid, and 0x5A5A in the reserved word.
inline sMotionDataMeta DecodedMotionRecord(uint64_t code, uint64_t mode) {
  sMotionDataMeta record{};
  record.ispTimeCode = code;
  record.aopTimeStamp = code / 6 + 1'000;
  record.packType = kMotionPackDecoded;
  record.reserved20 = 0x5A5A;
  record.motionMode = static_cast<uint16_t>(mode);
  record.attitude = {.w = 0.5, .x = -0.25, .y = 0, .z = 0};
  record.gravity[0] = 1.0F;
  record.gravity[1] = -2.5F;
  record.rotation[2] = 0.125F;
  record.bias = 0.75F;
  record.accelerationFlags = 1;
  return record;
}

}  // namespace capture_test
