// A tracked channel of the built-in configuration as the algorithm container drives it, made
// alike by the vision test image's steps and by its scenario, so that the image's results on
// either core can be held against the same tracker built for the scenario's own processor. The
// frames have faces in a grid on detector frames and score maps drawn from a seed in between.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

namespace tk_tracker {

inline constexpr uint32_t kFrameWidth = 608;
inline constexpr uint32_t kFrameHeight = 380;
inline constexpr uint32_t kMapSide = 17;
inline constexpr uint16_t kHalfEight = 0x4800;
/// A frame's failed status, offset so that it reads apart from a face count.
inline constexpr uint64_t kFailed = 0x10000;

/// Everything a tracked channel holds, on the heap (the image's harness has a small stack).
class TrackedChannel {
 public:
  /// A fresh tracker, started; 0, or the failing status's negation.
  uint64_t Start(uint32_t objects) {
    objects_ = objects;
    const uint8_t everyFrame = 0;
    AcStatus status = AcTrkCreate(&handle_, &everyFrame, &state_);
    if (status == kAcSuccess) status = AcTrkGetParams(handle_, &state_, &params_);
    if (status != kAcSuccess) return static_cast<uint64_t>(-status);
    pointers_ = {Region(0, params_.searchInputSize), Region(1, params_.exemplarInputSize),
                 Region(2, params_.kernelSize), Region(3, params_.scoreMapSize)};
    control_.width = kFrameWidth;
    control_.height = kFrameHeight;
    control_.pyramid = Pyramid();
    (void)AcTrkStop(handle_, &state_);
    status = AcTrkStart(handle_, &state_);
    if (status == kAcSuccess) status = AcTrkDetUseLowThresholds(handle_, true);
    return static_cast<uint64_t>(-status);
  }

  ~TrackedChannel() {
    if (handle_ != nullptr) (void)AcTrkDestroy(handle_);
    for (uint8_t* region : regions_) delete[] region;
  }

  /// A detector frame with the faces, or a frame between whose searched maps are drawn from
  /// `mapSeed` (0: all zero); the faces reported, or kFailed + the failing status's negation.
  uint64_t Frame(bool detector, uint32_t mapSeed) {
    std::memset(&result_, 0, sizeof result_);
    if (detector) PlaceFaces();
    AcStatus status =
        AcTrkPreProcess(handle_, &control_, &result_, &state_, &pointers_, &crops_, &buffers_);
    if (status == kAcSuccess) {
      DrawMaps(mapSeed);
      status = AcTrkPostProcess(handle_, &control_, &pointers_, &state_, &result_);
    }
    if (status != kAcSuccess) return kFailed + static_cast<uint64_t>(-status);
    return result_.numFaces;
  }

  /// FNV-1a over the reported faces' identifiers, boxes, confidences and carried flags.
  void Fold(uint64_t* digest) const {
    const auto fold = [digest](uint32_t value) {
      for (int byte = 0; byte < 4; ++byte) {
        *digest = (*digest ^ ((value >> (8 * byte)) & 0xFF)) * 1'099'511'628'211ull;
      }
    };
    fold(result_.numFaces);
    for (uint32_t i = 0; i < result_.numFaces && i < kAcMaxFaces; ++i) {
      const AcFace& face = result_.faces[i];
      for (const float value : {face.x, face.y, face.width, face.height}) {
        fold(std::bit_cast<uint32_t>(value));
      }
      fold(face.id);
      fold(static_cast<uint32_t>(face.confidence));
      fold(face.carried);
    }
  }

 private:
  static AcInputPyramidInfo Pyramid() {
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
    regions_[index] = new (std::nothrow) uint8_t[size]{};
    return {reinterpret_cast<uintptr_t>(regions_[index]), regions_[index] ? size : 0};
  }

  /// Faces of 40 × 40 pixels, five a row.
  void PlaceFaces() {
    for (uint32_t i = 0; i < objects_ && i < kAcMaxFaces; ++i) {
      AcFace& face = result_.faces[result_.numFaces++];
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

  /// Half-precision values of magnitude 1/4 to 4, either sign, and a peak of 8 at a drawn cell.
  void DrawMaps(uint32_t seed) {
    uint8_t* maps = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(pointers_.scoreMaps.address));
    std::memset(maps, 0, pointers_.scoreMaps.size);
    if (seed == 0) return;
    uint32_t state = seed * 2'654'435'761u + 1;
    const auto next = [&state] { return state = state * 1'664'525u + 1'013'904'223u; };
    for (uint32_t slot = 0; slot < crops_.numSearchSlots; ++slot) {
      if (crops_.searchCrops[slot].valid == 0) continue;
      const BmBuffer& view = buffers_.scoreMaps[slot];
      const uint32_t peak = (next() >> 8) % (kMapSide * kMapSide);
      for (uint32_t cell = 0; cell < kMapSide * kMapSide; ++cell) {
        const uint32_t bits = next() >> 8;
        const auto half = static_cast<uint16_t>(
            cell == peak ? kHalfEight
                         : (bits & 0x8000) | (13 + (bits >> 16) % 5) << 10 | (bits & 0x3FF));
        std::memcpy(view.data + (cell / kMapSide) * view.stride + 2 * (cell % kMapSide), &half,
                    sizeof half);
      }
    }
  }

  AcTrkHandle* handle_ = nullptr;
  AcTrkNodeState state_{};
  AcTrkParams params_{};
  AcTrkNetBufferPointers pointers_{};
  AcTrkNetBuffers buffers_{};
  AcTrkNetInputCropControls crops_{};
  AcTrkControl control_{};
  AcResult result_{};
  uint8_t* regions_[4] = {};
  uint32_t objects_ = 0;
};

/// Ten faces over eleven frames (the detector on 0, 5 and 10) with maps drawn from `seed`: the
/// digest of every frame's reports, or kFailed + the status of the first frame that failed.
inline uint64_t Digest(uint32_t seed) {
  auto* channel = new (std::nothrow) TrackedChannel;
  if (channel == nullptr) return kFailed;
  uint64_t digest = 14'695'981'039'346'656'037ull;
  uint64_t outcome = channel->Start(10);
  for (uint32_t frame = 0; frame <= 10 && outcome == 0; ++frame) {
    const uint64_t faces = channel->Frame(frame % 5 == 0, seed * 16 + frame);
    if (faces >= kFailed) outcome = faces;
    channel->Fold(&digest);
  }
  delete channel;
  return outcome != 0 ? outcome | kFailed : digest;
}

}  // namespace tk_tracker
