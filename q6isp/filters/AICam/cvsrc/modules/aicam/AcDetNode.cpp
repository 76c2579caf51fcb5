// The detection node's life: initialisation from a configuration (the caller's or a built-in one),
// its checks and the arrays sized once for every frame, the network descriptions it reports, and
// the choice of threshold set. The per-frame path is ac_det_post_process.cpp.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_log.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/os/heap.h"

namespace {

using q6isp::board174::ac_det_config::kAcDetFaceNodeConfigDefaultRawData;
using q6isp::board174::ac_det_config::kAcDetODNodeConfigDefaultRawData;
constexpr uint32_t kAcDetFaceNodeConfigDefaultRawData_len =
    sizeof(kAcDetFaceNodeConfigDefaultRawData);
constexpr uint32_t kAcDetODNodeConfigDefaultRawData_len = sizeof(kAcDetODNodeConfigDefaultRawData);

/// Output names hold at most 30 characters: byte 30 ends them.
constexpr uint32_t kAcDetNameEnd = 30;
constexpr uint32_t kAcDetMaxSecondaryChannels = 5;

/// ln(p / (1 − p)): minus infinity at 0, infinity at 1.
float Logit(float p) {
  // Both ends are cut off before the logarithm, so a p outside 0 to 1 gives an infinity and not
  // the NaN of a negative argument: 1.2 gives plus infinity. Inside the range, 0.5 gives 0 and 0.9
  // gives ln 9, about 2.2.
  if (p <= 0) return -std::numeric_limits<float>::infinity();
  if (p >= 1) return std::numeric_limits<float>::infinity();
  return std::log(p / (1 - p));
}

// Zero-filled array of `count` elements. For a count of 0 the heap may answer null, so callers
// treat null as a failure only when they asked for something.
template <typename T>
T* Allocate(uint32_t count) {
  return static_cast<T*>(_vrnCalloc(count, sizeof(T)));
}

/// Returns a block to the framework heap, which takes only blocks it gave.
template <typename T>
void Free(T*& memory) {
  if (memory != nullptr) _vrnFree(memory);
  // The caller's own pointer is cleared through the reference, so freeing twice does nothing the
  // second time.
  memory = nullptr;
}

/// A one-row float buffer of `count` elements from the framework heap.
bool AllocateFloatRow(BmBuffer& buffer, uint32_t count) {
  Free(buffer.data);
  // Cleared before the new block is requested: if that fails, the buffer is left empty and does
  // not describe freed memory.
  buffer = BmBuffer{};
  // Never an empty block: a configuration of no bins still gets one float.
  auto* data = static_cast<uint8_t*>(_vrnMalloc(std::max<size_t>(count, 1) * sizeof(float)));
  if (data == nullptr) return false;
  // The width stays the requested count, even 0, although the block then holds one float. The
  // stride is in bytes: 12 bins give 48.
  buffer = BmBuffer{.data = data,
                    .height = 1,
                    .width = count,
                    .stride = static_cast<uint32_t>(count * sizeof(float)),
                    .type = kBmFloat32};
  return true;
}

}  // namespace

uint32_t acDetObjectTypeOfClass(uint32_t classId) {
  // Ids 0 to 2 also map to 0, so a result of 0 does not tell a known class from an unknown one.
  // Ids 9 and 10 share type 7.
  constexpr uint32_t kTypes[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7};  // by class id
  return classId < std::size(kTypes) ? kTypes[classId] : 0;
}

AcDetNode::AcDetNode()
    : config_{},
      logitThresholds_{},
      views_{},
      rollProbabilities_{},
      yawProbabilities_{},
      stack_{.entries = nullptr, .capacity = 0, .top = -1} {}

// Free skips null and the pointers start null, so a node that was never initialised, or whose init
// stopped midway, can be destroyed.
AcDetNode::~AcDetNode() {
  Free(candidates_);
  Free(anchorWidths_);
  Free(anchorHeights_);
  Free(rollProbabilities_.data);
  Free(yawProbabilities_.data);
  Free(stack_.entries);
}

AcStatus AcDetNode::init(const AcDetNodeConfig* config, AcDetNodeState* state, AcDetNet net) {
  if (state == nullptr) return kAcInvalidArgument;
  // Step 1.
  if (state->version != kAcNodeStateVersion) {
    AC_DET_ERROR("Incorrect det node state version (%u vs %u)\n", state->version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  // A ready state is accepted as well, so init may be repeated; the candidate and anchor arrays
  // are then freed and rebuilt.
  if (state->phase != kAcDetPhaseCreated && state->phase != kAcDetPhaseReady) {
    return kAcInvalidArgument;
  }
  // Step 2: without the caller's configuration, the network's built-in one, copied straight into
  // the node (a configuration is 3,168 bytes, too much for the caller's stack).
  if (config == nullptr) {
    if (net == kAcDetNetFace) {
      // The length must match exactly because the copy below reads kAcDetConfigSize bytes whatever
      // the table holds.
      if (kAcDetFaceNodeConfigDefaultRawData_len != kAcDetConfigSize) {
        AC_DET_ERROR("Incorrect kAcDetFaceNodeConfigDefaultRawData_len (expected %d, actual %d)\n",
                     kAcDetConfigSize, kAcDetFaceNodeConfigDefaultRawData_len);
        return kAcConfigLength;
      }
      std::memcpy(&config_, kAcDetFaceNodeConfigDefaultRawData, kAcDetConfigSize);
    } else if (net == kAcDetNetObject) {
      if (kAcDetODNodeConfigDefaultRawData_len != kAcDetConfigSize) {
        AC_DET_ERROR("Incorrect kAcDetODNodeConfigDefaultRawData_len (expected %d, actual %d)\n",
                     kAcDetConfigSize, kAcDetODNodeConfigDefaultRawData_len);
        return kAcConfigLength;
      }
      std::memcpy(&config_, kAcDetODNodeConfigDefaultRawData, kAcDetConfigSize);
    } else {
      return kAcInvalidArgument;
    }
    // Both sources now pass the same check. Pointing at config_ also makes step 4 skip its copy,
    // as memcpy must not get overlapping memory. A caller's image is checked before it is copied,
    // so a rejected one leaves config_ as it was.
    config = &config_;
  }
  // Step 3.
  if (const AcStatus status = ValidateConfig(*config); status != kAcSuccess) return status;
  // Step 4.
  if (config != &config_) std::memcpy(&config_, config, sizeof config_);
  SetLogitThresholds(config_.highScoreThreshold);
  // Steps 5 and 6.
  if (!AllocateArrays()) return kAcInvalidArgument;
  // Step 7.
  state->phase = kAcDetPhaseReady;
  state->frameCounter = kAcDetFirstFrame;
  if (!AllocateFloatRow(rollProbabilities_, config_.numRollBins) ||
      !AllocateFloatRow(yawProbabilities_, config_.numYawBins)) {
    return kAcInvalidArgument;
  }
  return kAcSuccess;
}

// Reads only its argument, never config_, because a caller's image is not installed yet when this
// runs.
AcStatus AcDetNode::ValidateConfig(const AcDetNodeConfig& config) const {
  if (config.input.height == 0 || config.input.width == 0 || config.numClasses < 2 ||
      config.maxResults < 1 || config.maxResults > kAcMaxFaces || config.numScales < 1 ||
      config.numScales > kAcDetMaxScales || config.numSplitScales > config.numScales ||
      config.numSecondaryChannels > kAcDetMaxSecondaryChannels) {
    return kAcInvalidArgument;
  }
  for (uint32_t i = 0; i < kAcDetNumOutputs; ++i) {
    // Only this byte is looked at, for all 42 names, including outputs that no configured scale
    // uses. A short name must therefore still have a zero here.
    if (config.outputName[i][kAcDetNameEnd] != '\0') {
      AC_DET_ERROR("Net output name %d is not null-terminated\n", i);
      return kAcInvalidArgument;
    }
  }
  // What the record's arrays cannot hold: more than 20 anchors in a scale, objectness outputs
  // past the eighteenth (output 41), bins or class ids past their tables, and a scale without
  // foreground channels or objectness levels.
  if (config.numRollBins > kAcDetMaxRollBins || config.numYawBins > kAcDetMaxYawBins) {
    return kAcInvalidArgument;
  }
  uint32_t foregroundIndices = 0;  // the class ids that some scale's channels report
  for (uint32_t s = 0; s < config.numScales; ++s) {
    // One past the scale's last objectness output: start 15 with 3 levels gives 18 and passes,
    // start 16 gives 19 and fails. The sum is 64-bit so that a huge start cannot wrap round to a
    // small value. The limit also keeps each level below 18, as AcDetPooledSize requires.
    const uint64_t lastObjectness =
        uint64_t{config.objectnessStart[s]} + config.objectnessLevels[s];
    if (config.numAnchors[s] > kAcDetMaxAnchors || config.objectnessLevels[s] == 0 ||
        lastObjectness > kAcDetMaxObjectness || config.numForegroundChannels[s] == 0 ||
        config.numForegroundChannels[s] > kAcDetMaxForeground) {
      return kAcInvalidArgument;
    }
    foregroundIndices = std::max(foregroundIndices, config.numForegroundChannels[s]);
  }
  // All scales share classId, indexed by foreground channel, so the scale with the most channels
  // decides how many entries matter: counts of 1 and 3 check entries 0 to 2. Later entries are
  // ignored. The ids index the ten-entry threshold tables.
  for (uint32_t k = 0; k < foregroundIndices; ++k) {
    if (config.classId[k] >= kAcDetNumClassIds) return kAcInvalidArgument;
  }
  return kAcSuccess;
}

// Sizes everything from config_, so it must run after the configuration is installed.
bool AcDetNode::AllocateArrays() {
  totalAnchors_ = 0;
  uint32_t largestMap = 0;
  for (uint32_t s = 0; s < config_.numScales; ++s) {
    totalAnchors_ += config_.numAnchors[s];
    // Multiplied in 64 bits, since 65536 × 65536 would be 0 in 32. The result is then capped at
    // INT32_MAX because the stack's capacity is signed.
    const uint64_t map = uint64_t{config_.mapWidth[s]} * config_.mapHeight[s];
    if (map > largestMap) largestMap = static_cast<uint32_t>(std::min<uint64_t>(map, INT32_MAX));
  }
  if (largestMap > 0 && stack_.entries == nullptr) {
    stack_.entries = Allocate<AcLocation>(largestMap);
    if (stack_.entries == nullptr) return false;
    stack_.capacity = static_cast<int32_t>(largestMap);
  }
  stack_.top = -1;
  Free(candidates_);
  // Zero until the new block exists, so a failed allocation never leaves a capacity without memory
  // behind it.
  candidateCapacity_ = 0;
  candidates_ = Allocate<AcDetRect>(largestMap);
  if (candidates_ == nullptr && largestMap != 0) return false;
  candidateCapacity_ = largestMap;
  Free(anchorWidths_);
  Free(anchorHeights_);
  anchorWidths_ = Allocate<float>(totalAnchors_);
  anchorHeights_ = Allocate<float>(totalAnchors_);
  if (totalAnchors_ != 0 && (anchorWidths_ == nullptr || anchorHeights_ == nullptr)) return false;
  // Running index over all scales. The configuration reserves 20 slots per scale, while these
  // lists close the gaps: after 15 anchors in scale 0, scale 1 starts at 15.
  uint32_t g = 0;
  for (uint32_t s = 0; s < config_.numScales; ++s) {
    for (uint32_t a = 0; a < config_.numAnchors[s]; ++a, ++g) {
      anchorWidths_[g] = config_.anchorWidth[s][a];
      anchorHeights_[g] = config_.anchorHeight[s][a];
    }
  }
  return true;
}

// The sigmoid is increasing, so comparing a logit with Logit(p) decides the same as comparing its
// probability with p, without an exponential per cell.
void AcDetNode::SetLogitThresholds(const float* probabilities) {
  for (uint32_t c = 0; c < kAcDetNumClassIds; ++c) logitThresholds_[c] = Logit(probabilities[c]);
}

// Flag and logits change together, so after this call both describe the same set. Before init the
// thresholds are all 0, which makes each logit limit minus infinity.
void AcDetNode::useLowThresholds(bool flag) {
  useLowThresholds_ = flag ? 1 : 0;
  SetLogitThresholds(flag ? config_.lowScoreThreshold : config_.highScoreThreshold);
}

const float* AcDetNode::SelectedThresholds() const {
  return useLowThresholds_ != 0 ? config_.lowScoreThreshold : config_.highScoreThreshold;
}

AcStatus AcDetNode::getParams(const AcDetNodeState* state, AcDetParams* params,
                              uint32_t slot) const {
  if (state == nullptr || params == nullptr || slot >= kAcDetParamsSlots) {
    return kAcInvalidArgument;
  }
  if (state->version != kAcNodeStateVersion) {
    AC_DET_ERROR("Incorrect det node state version (%u vs %u)\n", state->version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  if (state->phase != kAcDetPhaseReady) return kAcInvalidArgument;
  params->inputs[slot] = config_.input;
  AcTensorDesc* out = params->outputs[slot];
  for (uint32_t i = 0; i < kAcDetNumOutputs; ++i) {
    // Assigning the whole description also resets its dimensions, which clears shapes left by an
    // earlier call; the shapes must therefore be filled in afterwards. Outputs that no scale uses
    // keep the reset dimensions.
    out[i] = AcTensorDesc{.type = kBmInt8, .scale = config_.outputScale[i], .zeroPoint = 0};
    std::memcpy(params->outputNames[slot][i], config_.outputName[i], kAcNameSize);
  }
  const auto shape = [&](uint32_t index, uint32_t height, uint32_t width, uint32_t channels) {
    out[index].height = height;
    out[index].width = width;
    out[index].channels = channels;
  };
  for (uint32_t s = 0; s < config_.numScales; ++s) {
    const uint32_t H = config_.mapHeight[s], W = config_.mapWidth[s], A = config_.numAnchors[s];
    // Split scales take two class outputs each and come first. With two of them, scales 0 and 1
    // use outputs 0 to 3, and unsplit scale 2 uses 2 + 2 = 4.
    if (s < config_.numSplitScales) {
      shape(AcDetOutputIndex::SplitPrimary(s), H, W, config_.numForegroundChannels[s] * A);
      shape(AcDetOutputIndex::SplitSecondary(s), H, W, config_.numSecondaryChannels * A);
    } else {
      shape(AcDetOutputIndex::Class(s, config_.numSplitScales), H, W, config_.numClasses * A);
    }
    shape(AcDetOutputIndex::Box(s), H, W, 4 * A);
    // The division comes first and drops the remainder, so channels cover whole groups of five
    // anchors: 15 anchors with 12 bins give 3 × 12 = 36.
    shape(AcDetOutputIndex::Roll(s), H, W, A / kAcDetAnchorGroup * config_.numRollBins);
    shape(AcDetOutputIndex::Yaw(s), H, W, A / kAcDetAnchorGroup * config_.numYawBins);
    for (uint32_t l = 0; l < config_.objectnessLevels[s]; ++l) {
      // One channel per anchor at each level, with sizes rounded up so that edge cells stay
      // covered: a height of 45 becomes 45, 23, 12, 6. A scale starting at 3 puts its level 1 in
      // output 24 + 4 = 28.
      shape(AcDetOutputIndex::Objectness(config_.objectnessStart[s] + l), AcDetPooledSize(H, l),
            AcDetPooledSize(W, l), A);
    }
  }
  return kAcSuccess;
}
