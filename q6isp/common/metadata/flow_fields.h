// The frame-metadata sections of the flows, the AFE processing and the vision resize: what the
// capture line and algorithm control ask of a frame's outputs, what the flows write back of its
// pyramid, the AFE outcome that the AFE filter writes and the capture filter reads, and the vision
// input that the vision resize reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/geometry.h"

namespace PDAF::ISP {
struct PDP;
}

namespace q6isp {

/// What the flows read and write of a frame.
struct sMetaDataFlow {
  static constexpr size_t kStreams = 3;
  /// Values 3 and 4 ask the pipeline-decimation service about the preview stream.
  base::Le<uint32_t> hostMetaDataMode;
  uint8_t destinationSupplied;  ///< Buffer 3 of the frame is the stream-0 output.
  uint8_t captureFrameType;     ///< 1: frame buffer 6 replaces the raw frame in output 0.
  uint8_t extraOutputFlag;
  uint8_t vioFlag;
  uint8_t fdPyramidFlag;
  uint8_t output6Flag;
  uint8_t output6Condition;
  uint8_t pyramidLevelCount;           ///< Written by the flows.
  base::Le<uint32_t> pyramidFormat;    ///< Written by the flows.
  base::Le<int32_t> extraOutputIndex;  ///< -1: none.
  base::Le<uint32_t> extraOutputWord;
  base::Le<uint32_t> streamCrop[kStreams][2];  ///< x and y of each output stream.
  base::Le<uint32_t> secondTimeCode;
};
static_assert(sizeof(sMetaDataFlow) == 52 && offsetof(sMetaDataFlow, pyramidFormat) == 12 &&
              offsetof(sMetaDataFlow, streamCrop) == 24 &&
              offsetof(sMetaDataFlow, secondTimeCode) == 48);

/// The AFE section: cleared and written by the AFE filter for every frame.
struct sMetaDataAFE {
  uint8_t prepared;  ///< An output buffer was taken and the set-up tried.
  uint8_t setUp;     ///< The driver reported the set-up done.
  uint8_t secondOutput;
  uint8_t pad3;
  base::Le<uint32_t> destination;    ///< 0x220 or 0x221; read by the capture filter.
  base::Le<uint32_t> afeWindow[4];   ///< x, y, width, height.
  base::Le<uint32_t> cropWindow[4];  ///< x, y, width, height.
  base::Le<uint32_t> afeFlag;
  std::byte pad44[4];
  base::Le<uint64_t> outputWord;
  base::Le<uint32_t> outputDescription[4];  ///< The settings' output description.
};
static_assert(sizeof(sMetaDataAFE) == 72 && offsetof(sMetaDataAFE, destination) == 4 &&
              offsetof(sMetaDataAFE, outputWord) == 48);

/// The vision input of a frame, for the vision resize.
struct sMetaDataVisionInput {
  base::Le<uint32_t> width;
  base::Le<uint32_t> height;
  base::Le<uint32_t> sensorId;
  base::Le<uint32_t> vhdrOutputSize[2];  ///< Width and height, written by the vision resize.
  uint8_t splitReadout;                  ///< SIFR split mode.
  uint8_t videoHdr;
  uint8_t hdr;
  uint8_t exposureFlag[2];
  uint8_t sifrOn;
  std::byte pad26[6];
  const PDAF::ISP::PDP* pdpParams;  ///< Null when absent.
};
static_assert(sizeof(sMetaDataVisionInput) == 40 &&
              offsetof(sMetaDataVisionInput, pdpParams) == 32);

}  // namespace q6isp
