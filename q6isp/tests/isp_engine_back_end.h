// The back-end block drivers' jobs of the engine's test image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"

namespace engine_test {

/// Stores a field of the frame's exposure record at its byte position.
template <typename T>
void PutExposure(q6isp::sMetaData& md, size_t offset, T value) {
  std::memcpy(reinterpret_cast<std::byte*>(&md.exposure) + offset, &value, sizeof(T));
}

/// Gain-offset-clip, lens-shading and hue-map units, the phase-detect pixel block and both
/// raw-scale paths, loaded into bank 1 afterwards.
void BackEndUnits();
/// The noise processing block with its temporal filter, the vision blocks and fusion.
void BackEndNoiseVisionFusion();
/// The raw processing driver with its raw-scale paths, and the multi-scale processing block.
void BackEndRawProcessing();

}  // namespace engine_test
