// A bracketing request as a synchronised pair reads it: which of its steps belong to a camera,
// and the frame lengths the master's step gives them so that both sensors can run each one.
//
// The request is the exposure filter's extended result: its type is the bracketing mode byte, its
// step count the frame count, its steps the two copies of the update records or, for the
// per-camera type, up to three camera entries of twelve steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/Q8/exposure_matching.h"

namespace q6isp::ic {

namespace bracket_type {
inline constexpr uint8_t kPerCamera = 0x11;    ///< One entry of steps per camera.
inline constexpr uint8_t kSingleFrame = 0x65;  ///< Its capture counter is not set.
}  // namespace bracket_type

/// The entries a per-camera request may carry.
inline constexpr size_t kBracketCameraEntries = 3;

/// A camera's steps of a request.
struct sBracketSteps {
  const EITUpdateParams* steps = nullptr;
  size_t count = 0;
};

/// The request's step count: its frame count, at most the twelve steps a copy holds.
size_t BracketStepCount(const sAEMetaDataExt& request);

/// A per-camera request's steps of the entry for `camera` (`own`) or of the first entry for
/// another camera. Only the first three entries are read; a camera without one has no steps.
sBracketSteps CameraEntrySteps(const sAEMetaDataExt& request, uint64_t camera, bool own);

/// The rear slave's steps: its camera entry for the per-camera type, the second copy for types
/// 5 to 9 and 16, else the first.
sBracketSteps RearSlaveSteps(const sAEMetaDataExt& request, uint64_t cam);

/// The rear types whose steps the slave takes one by one from its own filter (5 to 9, 16, 17);
/// the others are matched from the master's steps.
constexpr bool RearStepwiseType(uint8_t type) {
  return type < 0x12 && ((0x303E0u >> type) & 1) != 0;
}

/// Each step's frame length, in both copies, raised to what the two sensors can run a bracket
/// frame in: the slave's minimum vertical size for bracketing + 3 lines or its minimum frame
/// time, the master's minimum vertical size or its minimum frame time.
void BracketFrameLengthsAdjust(const CSyncTiming& cam, uint32_t camMinVSize,
                               const CSyncTiming& slave, uint32_t slaveMinVSize,
                               sAEMetaDataExt& request);

}  // namespace q6isp::ic
