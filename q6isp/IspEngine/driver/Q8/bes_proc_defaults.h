// The back-end block's data that only its maker can give: the two default register lists that
// Reset writes and the two co-processor images. The values here are synthetic (see the data file).
#pragma once

#include <cstdint>
#include <span>

namespace bes_defaults {

struct Pair {
  uint32_t offset;
  uint32_t value;
};

inline constexpr size_t kDmaAndPyramidPairs = 378, kScalersAndOutputPairs = 463;
inline constexpr size_t kWarpMicrocodeBytes = 2'940, kSensorMicrocodeBytes = 1'784;

/// The DMA register blocks and the auxiliary pyramid.
std::span<const Pair, kDmaAndPyramidPairs> DmaAndPyramid();
/// The scalers and warp, then the output and compressed-output DMAs; the first pair is the
/// scaler configuration.
std::span<const Pair, kScalersAndOutputPairs> ScalersAndOutput();
std::span<const uint8_t, kWarpMicrocodeBytes> WarpMicrocode();
std::span<const uint8_t, kSensorMicrocodeBytes> SensorMicrocode();

}  // namespace bes_defaults
