// The exposure filter's result: what the capture line applies to the sensor and copies into each
// frame's metadata. The first 2,480 bytes, through the second-readout block and the sequence type,
// are the core that every frame record carries; the exposure filter lays out its fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/filters/IC/ProjectorMode.h"

namespace q6isp {

/// The part of the result that each frame's `sMetaData` holds.
struct sAEMetaDataCore {
  base::Le<uint16_t> updateFlags;
  std::byte fields[2478];
};
static_assert(sizeof(sAEMetaDataCore) == 2480);

struct sAEMetaData {
  sAEMetaDataCore core;
  std::byte rest[5528];
};
static_assert(sizeof(sAEMetaData) == 8008);

/// The exposure entries and strobe settings of a sequence, with the projector's mode rows.
struct sAEStrobeBlock {
  std::byte fields[936];
};

/// The result with the strobe block, as the exposure filter sends it with a sequence.
struct sAEMetaDataExt {
  sAEMetaData record;
  sAEStrobeBlock strobe;
};
static_assert(sizeof(sAEMetaDataExt) == 8944);

/// The infrared exposure filter's result, no larger than sAEMetaDataExt.
struct sAEMetaDataIR {
  sAEMetaData record;
  sAEStrobeBlock strobe;
};
static_assert(sizeof(sAEMetaDataIR) <= sizeof(sAEMetaDataExt));

}  // namespace q6isp
