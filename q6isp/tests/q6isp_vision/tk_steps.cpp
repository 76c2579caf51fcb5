// The tracker's steps: one tracker of the built-in configuration with its network buffers, driven
// as the algorithm container drives it, for its cost in the image's own instructions.
//   tkstart  a = objects (1 to 10): a fresh tracker, started; 0, or the failing status's negation
//   tkframe  a = 1 for a detector frame with `objects` faces in a grid, 0 for a frame between
//            (all score maps zero); the faces reported, or 0x10000 + the failing status's negation
//   tkmunk   a = seed: the digest of the assignments of tied matrices drawn from it
#include <array>
#include <cstring>
#include <new>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/tk_munkres_cases.h"

namespace {

constexpr uint32_t kFrameWidth = 608;
constexpr uint32_t kFrameHeight = 380;
constexpr uint64_t kFailed = 0x10000;

/// Everything a tracked channel holds, off the harness's stack.
struct TrackedChannel {
  AcTrkHandle* handle = nullptr;
  AcTrkNodeState state{};
  AcTrkParams params{};
  AcTrkNetBufferPointers pointers{};
  AcTrkNetBuffers buffers{};
  AcTrkNetInputCropControls crops{};
  AcTrkControl control{};
  AcResult result{};
  uint8_t* regions[4] = {};
  uint32_t objects = 0;
};

TrackedChannel* channel = nullptr;

void Release() {
  if (channel == nullptr) return;
  if (channel->handle != nullptr) (void)AcTrkDestroy(channel->handle);
  for (uint8_t* region : channel->regions) delete[] region;
  delete channel;
  channel = nullptr;
}

AcInputPyramidInfo Pyramid() {
  AcInputPyramidInfo pyramid{};
  pyramid.format = 1;
  pyramid.numLevels = 3;
  for (uint32_t level = 0; level < 3; ++level) {
    pyramid.levelWidth[level] = 1280 >> level;
    pyramid.levelHeight[level] = 800 >> level;
    pyramid.strides[level] = {2 * pyramid.levelWidth[level], 2 * pyramid.levelWidth[level]};
  }
  return pyramid;
}

AcBufferRegion Region(uint32_t index, uint32_t size) {
  channel->regions[index] = new (std::nothrow) uint8_t[size]{};
  return {reinterpret_cast<uintptr_t>(channel->regions[index]), size};
}

uint64_t Start(uint64_t objects, uint64_t, uint64_t) {
  Release();
  channel = new (std::nothrow) TrackedChannel{};
  if (channel == nullptr) return kFailed;
  const uint8_t everyFrame = 0;
  AcStatus status = AcTrkCreate(&channel->handle, &everyFrame, &channel->state);
  if (status == kAcSuccess)
    status = AcTrkGetParams(channel->handle, &channel->state, &channel->params);
  if (status != kAcSuccess) return static_cast<uint64_t>(-status);
  const AcTrkParams& p = channel->params;
  channel->pointers = {Region(0, p.searchInputSize), Region(1, p.exemplarInputSize),
                       Region(2, p.kernelSize), Region(3, p.scoreMapSize)};
  channel->control.width = kFrameWidth;
  channel->control.height = kFrameHeight;
  channel->control.pyramid = Pyramid();
  channel->objects = static_cast<uint32_t>(objects);
  (void)AcTrkStop(channel->handle, &channel->state);
  status = AcTrkStart(channel->handle, &channel->state);
  if (status == kAcSuccess) status = AcTrkDetUseLowThresholds(channel->handle, true);
  return static_cast<uint64_t>(-status);
}

/// Faces of 40 × 40 pixels, five a row.
void PlaceFaces(AcResult* result, uint32_t count) {
  for (uint32_t i = 0; i < count && i < kAcMaxFaces; ++i) {
    AcFace& face = result->faces[result->numFaces++];
    face.id = i + 1;
    face.x = 40.0f + 110.0f * static_cast<float>(i % 5);
    face.y = 60.0f + 150.0f * static_cast<float>(i / 5);
    face.width = 40;
    face.height = 40;
    face.confidence = 900;
    face.valid = 1;
    face.square = 1;
  }
}

uint64_t TrackerFrame(uint64_t detector, uint64_t, uint64_t) {
  if (channel == nullptr) return kFailed;
  TrackedChannel& c = *channel;
  std::memset(&c.result, 0, sizeof c.result);
  if (detector != 0) PlaceFaces(&c.result, c.objects);
  AcStatus status =
      AcTrkPreProcess(c.handle, &c.control, &c.result, &c.state, &c.pointers, &c.crops, &c.buffers);
  if (status == kAcSuccess) {
    status = AcTrkPostProcess(c.handle, &c.control, &c.pointers, &c.state, &c.result);
  }
  if (status != kAcSuccess) return kFailed + static_cast<uint64_t>(-status);
  return c.result.numFaces;
}

uint64_t MunkresDigest(uint64_t seed, uint64_t, uint64_t) {
  return tk_munkres::Digest(static_cast<uint32_t>(seed));
}

constexpr std::array<DrvStep, 3> kRows{{
    {"tkstart", Start},
    {"tkframe", TrackerFrame},
    {"tkmunk", MunkresDigest},
}};

}  // namespace

DRV_STEPS(tk, kRows);
