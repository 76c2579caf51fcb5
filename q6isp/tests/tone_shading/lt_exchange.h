// What the local tone-mapping steps of the tone and shading image and their scenarios share: the
// filter's name under the graph, and one frame in lock step in memory that the host lends. The
// "ltframe" step (a: the exchange's device address, b: its size) builds the colour-processing
// statistics record over the exchange's arrays and the frame's metadata, posts both to input 1 of
// the channel's filter as algorithm control does, and copies back the buffer the filter posts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/LTM/sLTMMetaDataBuffer.h"

namespace ltm_test {

/// graph + "LTM" + two-digit channel.
inline constexpr char kFilterName[] = "FlowLTM00";
inline constexpr char kDriverName[] = "FlowLTM00Dev";

inline constexpr size_t kThumbnailColumns = 32;
inline constexpr size_t kThumbnailRows = 24;
inline constexpr size_t kThumbnailChannels = 5;

struct FrameExchange {
  // In: the statistics record's geometry and its data.
  base::Le<uint32_t> thumbnailSize;
  base::Le<uint16_t> thumbnailCellWidth;
  base::Le<uint16_t> thumbnailCellHeight;
  base::Le<uint32_t> thumbnailChannels;
  base::Le<uint16_t> thumbnailBins;
  base::Le<uint16_t> localRegionWidth;
  base::Le<uint16_t> localRegionHeight;
  uint8_t localSubsampleShift;
  uint8_t deliveryMode;  ///< Byte 37 of the message's extra record.
  base::Le<uint32_t> globalSize;
  base::Le<uint16_t> thumbnail[kThumbnailColumns * kThumbnailRows * kThumbnailChannels];
  base::Le<uint16_t> localHistograms[48 * 64];
  base::Le<uint32_t> globalHistograms[4 * 256];
  q6isp::sMetaData meta;
  // Out.
  base::Le<uint32_t> posted;              ///< Buffers the filter posted for the frame.
  base::Le<uint64_t> bufferAddress;       ///< The device address of the posted buffer.
  q6isp::sLTMMetaDataBuffer buffer;       ///< Its contents.
  base::Le<uint32_t> faceDescriptor[13];  ///< The face descriptor the driver holds after it.
};
static_assert(offsetof(FrameExchange, thumbnail) % 2 == 0 &&
              offsetof(FrameExchange, globalHistograms) % 4 == 0);

/// The "ltbuffer" step (a: a BufferExchange's device address, b: its size) writes the driver's
/// output buffer from a result that the step sets: block 0's curve 1.5, -0.5, then the identity,
/// block 9's second point 0.75, block 0's matrix -1/4096, 1, 16, then 0, a floor level of 1.5, the
/// spatial matrix on, channel 3, frame 0x1234, capture flags 0xA5, gainD 2.75, hrFactor 1.5.
struct BufferExchange {
  q6isp::sLTMMetaDataBuffer buffer;  ///< Out.
};

/// The "ltsect" step (a: a SectionExchange's device address, b: its size) binds a pipe to the
/// filter's input 0 for one frame of the older path and unbinds it again: a statistics record whose
/// section covers `tiles` tiles of 64 bins, the frame's metadata, an auxiliary status word.
struct SectionExchange {
  static constexpr size_t kTiles = 4;
  base::Le<uint16_t> bins[kTiles * 64];  ///< In; out: folded in place.
  base::Le<uint32_t> status;             ///< The auxiliary data's status word.
  base::Le<uint32_t> posted;             ///< Out: buffers the filter posted.
  base::Le<uint32_t> poolFree;           ///< Out: the pool's free buffers after the frame.
  base::Le<uint32_t> poolTotal;          ///< Out.
};

/// The "ltfaces" step (a: channel, b: face count) adds a neural face-and-body node of `b` faces to
/// the region-of-interest service, newer than any before: frame number kFaceNodeFrame + b, time
/// code kFaceNodeTime + the nodes added so far; face i has identifier 100 + i, confidence i + 0.75,
/// no face in entry 2, and a normalised square of side 0.05 + 0.01 i at (0.01 i, 0.02 i), except
/// entries from 10 on, of side 0.5.
inline constexpr uint32_t kFaceNodeFrame = 0xF00D'0000;
inline constexpr uint64_t kFaceNodeTime = 0x0000'0001'2345'6700;

/// The "ltframe" step's answer besides the posted count: the exchange was not lent whole.
inline constexpr uint64_t kRefused = 1u << 31;

}  // namespace ltm_test
