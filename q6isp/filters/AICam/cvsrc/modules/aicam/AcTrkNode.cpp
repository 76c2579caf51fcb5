// The tracking node's set-up: installing a configuration and the buffers it asks for, the
// parameters the container sizes the network buffers with, and the per-slot views of those
// buffers.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode_frame.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_log.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace {

// Turns a configuration image into a node ready to track and tells its caller how large the
// network buffers must be. `init` copies the image into `config_`, checks its limits, allocates
// the work memory and only then marks the caller's state ready. `getParams` derives sizes from
// that same `config_`, so it has to follow a successful `init`. `setUpNetBuffers` takes those
// parameters together with the caller's regions and cuts each region into one view per track slot.
// The node owns its work buffers but merely points into the network regions.
constexpr uint32_t kConfigLength = 67672;
constexpr uint32_t kMaxScoreMapSize = 24;  ///< smScoreMapSize stays below.
constexpr uint32_t kMaxScaleCount = 4;     ///< numScales stays below.

// Rounds up to a multiple of 64: 34 becomes 64, 65 becomes 128, and 0 stays 0.
constexpr uint64_t Round64(uint64_t bytes) { return (bytes + 63) / 64 * 64; }

// Sizes are multiplied in 64 bits and narrowed only here, so that the products are not formed in
// 32-bit arithmetic.
uint32_t Saturated(uint64_t value) { return base::SaturateCast<uint32_t>(value); }

/// Bytes a row of `width` elements of `type` takes, padded to 64.
uint32_t RowStride(uint32_t width, uint32_t type) {
  // The two 8-bit types are taken as one byte here; the element size of other types comes from
  // `BmElementSize`.
  const uint32_t size = type == kBmInt8 || type == kBmUint8 ? 1 : BmElementSize(type);
  return Saturated(Round64(uint64_t{width} * size));
}

/// Views of `slots` equal buffers one after another from `region`'s start; false when they
/// would not fit it.
bool FillSlotViews(const AcBufferRegion& region, uint32_t slots, uint32_t height, uint32_t width,
                   uint32_t type, BmBuffer* views) {
  // Slots are packed without a gap, and since the stride is a multiple of 64, so is each slot's
  // distance from the region's start. A map of 17 two-byte values has a stride of 64, so with 17
  // rows slot 2 starts at byte 2 × 64 × 17 = 2176.
  const uint32_t stride = RowStride(width, type);
  const uint64_t slotBytes = uint64_t{stride} * height;
  // The check comes before the loop, so a region that is too small leaves its views unwritten.
  if (slotBytes * slots > region.size) return false;
  for (uint32_t k = 0; k < slots; ++k) {
    views[k] = {AcPointerOf(region.address) + k * slotBytes, height, width, stride, type};
  }
  return true;
}

}  // namespace

AcTrkNode::~AcTrkNode() { FreeBuffers(); }

// Works on a node that holds nothing, since deleting null does nothing. Clearing the pointers lets
// `init` and the destructor both call it without freeing twice, and clearing the views keeps them
// from pointing at freed memory.
void AcTrkNode::FreeBuffers() {
  delete[] assocWork_;
  delete[] scoreMapWork_;
  delete[] secondMap_;
  delete[] exemplarImage_;
  delete[] kernelImage_;
  delete frame_;
  assocWork_ = nullptr;
  assocWorkSize_ = 0;
  scoreMapWork_ = nullptr;
  secondMap_ = nullptr;
  exemplarImage_ = nullptr;
  kernelImage_ = nullptr;
  frame_ = nullptr;
  scoreMapView_ = {};
  referenceMapView_ = {};
  secondMapView_ = {};
}

// Sizes everything from `config_`, which must already be checked, and overwrites the pointers, so
// `FreeBuffers` has to run first. On false some buffers may exist; the caller releases them.
bool AcTrkNode::AllocateBuffers() {
  const AcTrkNodeConfig& c = config_;
  // Detections come ten at a time whatever maxResultCount is: the matrix is as large.
  assocWorkSize_ = static_cast<uint32_t>(acTrkObjectAssocWorkSize(kAcTrkMaxObjects));
  assocWork_ = new (std::nothrow) uint8_t[assocWorkSize_]{};
  // With `numScales` 0 the allocations still count one scale, while the views below use the
  // configured number and get no rows.
  const uint32_t scales = std::max(c.numScales, 1u);
  const uint32_t side = c.smScoreMapSize;
  scoreMapWork_ = new (std::nothrow) float[std::max(side * side * scales, 1u)]{};
  scoreMapView_ = {reinterpret_cast<uint8_t*>(scoreMapWork_), side * c.numScales, side,
                   side * uint32_t{sizeof(float)}, kBmFloat32};
  // Has no memory of its own: `Divergence` points it at the reference map of the object being
  // tested.
  referenceMapView_ = {nullptr, side, side, side * uint32_t{sizeof(float)}, kBmFloat32};
  const uint64_t second = uint64_t{c.secondMapSize} * c.secondMapSize * scales;
  secondMap_ = new (std::nothrow) float[Saturated(second)]{};
  secondMapView_ = {reinterpret_cast<uint8_t*>(secondMap_), c.secondMapSize * c.numScales,
                    c.secondMapSize, c.secondMapSize * uint32_t{sizeof(float)}, kBmFloat32};
  // Room for a single crop, and below for a single kernel, unlike the sizes in `getParams`, which
  // cover every track slot.
  const uint64_t exemplar = uint64_t{c.exemplarCrop.height} *
                            Round64(uint64_t{c.exemplarCrop.channels} * c.exemplarCrop.width);
  exemplarImage_ = new (std::nothrow) uint8_t[Saturated(exemplar)]{};
  const uint64_t kernel =
      uint64_t{c.kernel.rowsA} * c.kernel.rowsB * Round64(2 * uint64_t{c.kernel.width});
  kernelImage_ = new (std::nothrow) uint8_t[Saturated(kernel)]{};
  frame_ = new (std::nothrow) FrameDetections{};
  // The non-throwing `new` gives null on failure, so one test after the last allocation covers
  // them all.
  return assocWork_ != nullptr && scoreMapWork_ != nullptr && secondMap_ != nullptr &&
         exemplarImage_ != nullptr && kernelImage_ != nullptr && frame_ != nullptr;
}

// Reads through `state` without a null test, so callers check the pointer first where it may be
// null.
AcStatus AcTrkNode::CheckState(const AcTrkNodeState* state) const {
  if (state->version != kAcNodeStateVersion) {
    AC_TRK_ERROR("Incorrect trk node state version (%u vs %u)\n", state->version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  return kAcSuccess;
}

AcStatus AcTrkNode::init(const AcTrkNodeConfig* config, bool everyFrame, AcTrkNodeState* state) {
  if (state == nullptr) return kAcInvalidArgument;
  if (const AcStatus status = CheckState(state); status != kAcSuccess) return status;
  if (state->phase != kAcTrkPhaseReady && state->phase != kAcTrkPhasePreProcessed &&
      state->phase != kAcTrkPhaseCreated) {
    return kAcInvalidArgument;
  }
  // Set before anything below can fail: after a failed `init` the phase stays at created, and
  // `postProcess` refuses the state because it wants the pre-processed phase.
  state->phase = kAcTrkPhaseCreated;
  FreeBuffers();

  if (config == nullptr) {
    const auto& raw = q6isp::board174::aicam_tracker::kAcTrkNodeConfigDefaultRawData;
    // `raw` is a reference to the array, so `sizeof` gives the length of the data and not of a
    // pointer. The copy below reads a whole `AcTrkNodeConfig`, which has this same length.
    if (sizeof raw != kConfigLength) {
      AC_TRK_ERROR("Incorrect kAcTrkNodeConfigDefaultRawData_len (expected %d, actual %d)\n",
                   static_cast<int>(kConfigLength), static_cast<int>(sizeof raw));
      return kAcConfigLength;
    }
    std::memcpy(&config_, raw, sizeof config_);
  } else {
    std::memcpy(&config_, config, sizeof config_);
  }

  // Refers to the installed copy, so the checks cover the built-in configuration as well as a
  // passed one.
  const AcTrkNodeConfig& c = config_;
  // At most 3 scales pass, which is the number of entries in `scaleFactors`.
  if (c.numScales >= kMaxScaleCount) {
    AC_TRK_ERROR("Too many scales (%d)!\n", static_cast<int>(c.numScales));
    return kAcInvalidArgument;
  }
  // Also bounds the copy of side × side floats that `TrackObject` makes into an object's reference
  // map, to at most 23 × 23 = 529.
  if (c.smScoreMapSize >= kMaxScoreMapSize) {
    AC_TRK_ERROR("smScoreMapSize (%d) too large!\n", static_cast<int>(c.smScoreMapSize));
    return kAcInvalidArgument;
  }
  if (c.maxResultCount < 1 || c.maxResultCount > kAcTrkMaxObjects) {
    AC_TRK_ERROR("Invalid maxResultCount (%d)!\n", static_cast<int>(c.maxResultCount));
    return kAcInvalidArgument;
  }
  // A track limit may not exceed the result limit: with 5 results, 6 tracks are refused although 6
  // is below ten.
  if (c.maxTrackCount < 1 || c.maxTrackCount > kAcTrkMaxObjects ||
      c.maxTrackCount > c.maxResultCount) {
    AC_TRK_ERROR("Invalid maxTrackCount (%d)!\n", static_cast<int>(c.maxTrackCount));
    return kAcInvalidArgument;
  }

  // Changes the installed copy, not the caller's image. With an interval of 1, `postProcess`
  // raises the frame count to 1 and at once resets it to 0, so the next frame is a detector frame
  // again.
  if (everyFrame) {
    config_.detectionInterval = 1;
    for (uint32_t& age : config_.assocParams.maxAge) age = 1;
  }
  if (!AllocateBuffers()) {
    FreeBuffers();
    return kAcInvalidArgument;
  }
  newBoxCount_ = 0;

  // Reached only with all buffers in place. A `framesSinceDetection` of 0 makes the first frame
  // count as a detector frame.
  state->phase = kAcTrkPhaseReady;
  state->numObjects = 0;
  state->nextTrackId = 1;
  state->framesSinceDetection = 0;
  state->preProcessFlags = 0;
  state->overflow = 0;
  return kAcSuccess;
}

// `state` is only tested for null; all values come from `config_`. Each size is padded row bytes ×
// rows × `maxTrackCount`, the layout `FillSlotViews` later cuts up.
AcStatus AcTrkNode::getParams(const AcTrkNodeState* state, AcTrkParams* params) const {
  if (state == nullptr || params == nullptr) return kAcInvalidArgument;
  const AcTrkNodeConfig& c = config_;
  const uint64_t tracks = c.maxTrackCount;
  const uint32_t side = c.smScoreMapSize;
  AcTrkParams& p = *params;
  p = {};
  p.maxResultCount = c.maxResultCount;
  p.maxTrackCount = c.maxTrackCount;
  p.searchWidth = c.searchCrop.width;
  p.searchHeight = c.searchCrop.height;
  p.searchChannels = c.searchCrop.channels;
  p.searchInputSize = Saturated(Round64(uint64_t{c.searchCrop.channels} * c.searchCrop.width) *
                                tracks * c.searchCrop.height);
  p.exemplarWidth = c.exemplarCrop.width;
  p.exemplarHeight = c.exemplarCrop.height;
  p.exemplarChannels = c.exemplarCrop.channels;
  p.exemplarInputSize =
      Saturated(Round64(uint64_t{c.exemplarCrop.channels} * c.exemplarCrop.width) * tracks *
                c.exemplarCrop.height);
  p.scoreMapWidth = side;
  p.scoreMapHeight = side;
  p.numScales = c.numScales;
  // Counts two bytes a value. A side of 17 with 10 tracks and one scale gives 17 × 10 × 64 = 10880
  // bytes.
  p.scoreMapSize = Saturated(uint64_t{side} * tracks * Round64(2 * uint64_t{side}) * c.numScales);
  p.scoreMapType = c.scoreMapType;
  p.kernelWidth = c.kernel.width;
  p.kernelRowsA = c.kernel.rowsA;
  p.kernelRowsB = c.kernel.rowsB;
  p.kernelSize =
      Saturated(Round64(2 * uint64_t{c.kernel.width}) * tracks * c.kernel.rowsA * c.kernel.rowsB);
  p.kernelType = c.kernel.type;
  p.newObjectOverlap = c.newObjectOverlap;
  p.oldOverlap = c.oldOverlap;
  p.oldCrossClassOverlap = c.oldCrossClassOverlap;
  std::memcpy(p.searchInputName, c.searchInputName, kAcNameSize);
  std::memcpy(p.kernelInputName, c.kernelInputName, kAcNameSize);
  std::memcpy(p.exemplarProcedureNames, c.exemplarProcedureNames, sizeof p.exemplarProcedureNames);
  std::memcpy(p.crossCorrelationProcedureNames, c.crossCorrelationProcedureNames,
              sizeof p.crossCorrelationProcedureNames);
  return kAcSuccess;
}

// Measures the regions against `params`, not `config_`, so pass what `getParams` returned for the
// installed configuration.
AcStatus AcTrkNode::setUpNetBuffers(const AcTrkNetBufferPointers* pointers,
                                    const AcTrkParams& params, AcTrkNetBuffers* buffers) const {
  if (pointers == nullptr || buffers == nullptr) return kAcInvalidArgument;
  const AcBufferRegion search = pointers->searchCrops;
  const AcBufferRegion exemplar = pointers->exemplarCrops;
  const AcBufferRegion kernels = pointers->kernels;
  const AcBufferRegion scoreMaps = pointers->scoreMaps;
  if (search.address == 0 || exemplar.address == 0 || kernels.address == 0 ||
      scoreMaps.address == 0 || search.size < params.searchInputSize ||
      exemplar.size < params.exemplarInputSize || kernels.size < params.kernelSize ||
      scoreMaps.size < params.scoreMapSize) {
    return kAcInvalidArgument;
  }
  const uint32_t slots = params.maxTrackCount;
  // The chain stops at the first region that does not fit, leaving earlier views filled, so
  // `buffers` is complete only on success. The test is not redundant with the sizes above: those
  // assume two-byte kernel and score values, while the views use the element size of the
  // configured type.
  const bool fit =
      FillSlotViews(search, slots, params.searchHeight, params.searchChannels * params.searchWidth,
                    kBmUint8, buffers->searchCrops) &&
      FillSlotViews(exemplar, slots, params.exemplarHeight,
                    params.exemplarChannels * params.exemplarWidth, kBmUint8,
                    buffers->exemplarCrops) &&
      FillSlotViews(kernels, slots, params.kernelRowsA * params.kernelRowsB, params.kernelWidth,
                    params.kernelType, buffers->kernels) &&
      FillSlotViews(scoreMaps, slots, params.scoreMapHeight * params.numScales,
                    params.scoreMapWidth, params.scoreMapType, buffers->scoreMaps);
  return fit ? kAcSuccess : kAcInvalidArgument;
}
