// What the engine's test image and its scenario agree on.
#pragma once

#include <cstdint>

namespace engine_test {

/// Boot argument kJobArgument selects the job.
enum class Job : uint32_t {
  kEngineUp = 1,
  kShadow,
  kTransfers,
  kSubmission,
  kHardwareState,
  // Logical DMAs, their check and the resource service (isp_engine_dma_jobs.cpp).
  kLogicalDma = 20,
  kLogicalDmaPio,
  kDmaSanityCheck,
  kResourceService,
  // The back-end scaler, the warp agent and the vision agent (isp_engine_warp.cpp).
  kBesDriver = 40,
  kWarpTiles,
  kVisionList,
};
inline constexpr unsigned kJobArgument = 19;

/// A register of section 38 that no hole, port or shared register covers, and what the
/// transfers job writes there in its shadow before loading bank 1.
inline constexpr uint32_t kMarkerOffset = 0x74100;
inline constexpr uint32_t kMarker = 0x2222;
/// The submission job's registers in bank 1: eight words from here, value 0x100 + i.
inline constexpr uint32_t kSubmissionOffset = 0x10000;
inline constexpr unsigned kSubmissions = 8;

}  // namespace engine_test
