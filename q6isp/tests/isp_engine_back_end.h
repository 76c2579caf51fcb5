// The back-end block drivers' jobs of the engine's test image.
#pragma once

#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"

namespace engine_test {

/// Gain-offset-clip, lens-shading and hue-map units, the phase-detect pixel block and both
/// raw-scale paths, loaded into bank 1 afterwards.
void BackEndUnits();
/// The noise processing block with its temporal filter, the vision blocks and fusion.
void BackEndNoiseVisionFusion();
/// The raw processing driver with its raw-scale paths, and the multi-scale processing block.
void BackEndRawProcessing();

}  // namespace engine_test
