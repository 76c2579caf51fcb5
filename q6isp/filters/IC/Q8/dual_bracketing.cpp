// The steps of a bracketing request and their frame lengths for a synchronised pair.
#include "q6isp/filters/IC/Q8/dual_bracketing.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q6isp::ic {

// Picks the steps of a bracketing request that a camera runs and evens out their frame lengths.
// RearSlaveSteps chooses between a per-camera entry and one of the two step copies; what it
// returns points into the request, so the request must outlive it. The step count is bounded to
// the twelve a copy holds, whatever frame count the request states.
size_t BracketStepCount(const sAEMetaDataExt& request) {
  return std::min<size_t>(request.frameCount, kAEBracketFrames);
}

sBracketSteps CameraEntrySteps(const sAEMetaDataExt& request, uint64_t camera, bool own) {
  const auto& channels = request.records.channels;
  const size_t entries =
      channels.channelCount > 0
          ? std::min<size_t>(static_cast<size_t>(channels.channelCount), kBracketCameraEntries)
          : 0;
  for (size_t k = 0; k < entries; ++k) {
    // With `own` false the first entry of a different camera matches, so RearSlaveSteps passes the
    // camera to leave out, not the slave's own channel.
    if ((channels.block[k].channel == camera) == own) {
      return {channels.block[k].records, BracketStepCount(request)};
    }
  }
  return {};
}

sBracketSteps RearSlaveSteps(const sAEMetaDataExt& request, uint64_t cam) {
  const uint8_t type = request.bracketingMode;
  if (type == bracket_type::kPerCamera) return CameraEntrySteps(request, cam, /*own=*/false);
  const bool secondCopy = (type >= 5 && type <= 9) || type == 16;
  return {secondCopy ? request.records.sets.b : request.records.sets.a, BracketStepCount(request)};
}

void BracketFrameLengthsAdjust(const CSyncTiming& cam, uint32_t camMinVSize,
                               const CSyncTiming& slave, uint32_t slaveMinVSize,
                               sAEMetaDataExt& request) {
  const float camLine = cam.LineTimeGet();
  const float slaveMinimum = std::max(slave.LineTimeGet() * static_cast<float>(slaveMinVSize + 3),
                                      slave.MinFrameTimeGet());
  const float camMinimum =
      std::max(camLine * static_cast<float>(camMinVSize), cam.MinFrameTimeGet());
  auto& sets = request.records.sets;
  for (size_t i = 0; i < BracketStepCount(request); ++i) {
    float time = camLine * static_cast<float>(cam.FrameSizeQuery(sets.a[i].vFrameSize, false));
    time = std::max({time, slaveMinimum, camMinimum});
    // A line time of 0 gives 0 lines instead of a division by zero.
    const uint32_t lines = camLine > 0.0F ? base::SaturateCast<uint32_t>(time / camLine) : 0;
    const uint32_t frameLines = cam.FrameSizeQuery(lines, true);
    sets.a[i].vFrameSize = frameLines;
    // Both copies take the length worked out from copy a, so the two sensors run a step equally
    // long; copy b's earlier value is not read.
    sets.b[i].vFrameSize = frameLines;
  }
}

}  // namespace q6isp::ic
