// The detection handle in the image, as the algorithm container will drive it, over one block of
// the face detector's outputs laid out as the neural engine writes them (rows padded to 64
// bytes, the outputs one after another) and filled by pattern:
//   dtinit P    creates the handle and the block once, fills pattern P (0 an empty frame, 1 the
//               tracking scenario's face, 2 every cell a face, 3 every objectness cell passing and
//               every class rejected); answers the block's size
//   dtrun W H   post-processes the block for a W × H source on the low thresholds; answers the
//               status in bits 0-7, faces in 8-15, objects in 16-23, face 0's confidence from 32
//   dtface F    face 0's field F (0 x, 1 y, 2 width, 3 height: float bits; 4 roll, 5 yaw)
#include <array>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/os/heap.h"

namespace {

enum Pattern : uint64_t { kEmpty = 0, kScenarioFace = 1, kAllFaces = 2, kAllRejected = 3 };

constexpr uint8_t kLowest = 0x80;  // −128
constexpr uint32_t kRowAlignment = 64;

struct Detection {
  AcDetHandle* handle = nullptr;
  AcDetNodeStates states{};
  AcDetParams* params = nullptr;
  AcResult* result = nullptr;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  uint32_t offsets[kAcDetNumOutputs] = {};
};

Detection detection;

uint32_t Stride(const AcTensorDesc& d) {
  return (d.width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

const AcTensorDesc& Desc(uint32_t output) { return detection.params->outputs[0][output]; }

void Set(uint32_t output, uint32_t channel, uint32_t y, uint32_t x, uint8_t value) {
  const AcTensorDesc& d = Desc(output);
  detection.block[detection.offsets[output] + (channel * d.height + y) * Stride(d) + x] = value;
}

void FillOutput(uint32_t output, uint8_t value) {
  const AcTensorDesc& d = Desc(output);
  std::memset(detection.block + detection.offsets[output], value,
              size_t{d.channels} * d.height * Stride(d));
}

bool Create() {
  static const uint8_t argument = 0;
  if (AcDetCreate(&detection.handle, &argument, &detection.states) != kAcSuccess) return false;
  detection.params = static_cast<AcDetParams*>(_vrnCalloc(1, sizeof(AcDetParams)));
  detection.result = static_cast<AcResult*>(_vrnCalloc(1, sizeof(AcResult)));
  if (detection.params == nullptr || detection.result == nullptr ||
      AcDetGetParams(detection.handle, &detection.states, detection.params) != kAcSuccess ||
      AcDetStart(detection.handle, &detection.states) != kAcSuccess ||
      AcDetUseLowThresholds(detection.handle, true) != kAcSuccess) {
    return false;
  }
  uint32_t at = 0;
  for (uint32_t i = 0; i < kAcDetNumOutputs; ++i) {
    detection.offsets[i] = at;
    at += Desc(i).channels * Desc(i).height * Stride(Desc(i));
  }
  detection.block = static_cast<uint8_t*>(_vrnMalloc(at));
  detection.length = at;
  return detection.block != nullptr;
}

/// Scale 1, anchor 5, cell (20, 12): classes 0, 1 at 0, 90; box 20, −15, 34, 10; roll bin 10 and
/// yaw bin 4 of group 1 at 50.
void ScenarioFace() {
  for (uint32_t l = 0; l < 5; ++l) {
    Set(AcDetOutputIndex::Objectness(7 + l), 5, 12 >> l, 20 >> l, 0);
  }
  Set(AcDetOutputIndex::Class(1, 0), 5 * 7 + 0, 12, 20, 0);
  Set(AcDetOutputIndex::Class(1, 0), 5 * 7 + 1, 12, 20, 90);
  const int8_t box[4] = {20, -15, 34, 10};
  for (uint32_t j = 0; j < 4; ++j) {
    Set(AcDetOutputIndex::Box(1), 4 * 5 + j, 12, 20, static_cast<uint8_t>(box[j]));
  }
  Set(AcDetOutputIndex::Roll(1), 12 + 10, 12, 20, 50);
  Set(AcDetOutputIndex::Yaw(1), 5 + 4, 12, 20, 50);
}

uint64_t Init(uint64_t pattern, uint64_t, uint64_t) {
  if (detection.handle == nullptr && !Create()) return 0;
  std::memset(detection.block, kLowest, detection.length);
  switch (pattern) {
    case kScenarioFace:
      ScenarioFace();
      break;
    case kAllFaces:
    case kAllRejected:
      // Objectness 0 passes every level of every scale; the class channels are all face (channel
      // 1 at 90 over a background of 0) or all background.
      for (uint32_t k = 0; k < kAcDetMaxObjectness; ++k) {
        FillOutput(AcDetOutputIndex::Objectness(k), 0);
      }
      for (uint32_t s = 0; s < kAcDetMaxScales; ++s) {
        const uint32_t output = AcDetOutputIndex::Class(s, 0);
        const AcTensorDesc& d = Desc(output);
        for (uint32_t c = 0; c < d.channels; ++c) {
          const uint32_t channel = c % 7;
          const uint8_t value = channel == 0                           ? 0
                                : channel == 1 && pattern == kAllFaces ? 90
                                                                       : kLowest;
          for (uint32_t y = 0; y < d.height; ++y) {
            std::memset(
                detection.block + detection.offsets[output] + (c * d.height + y) * Stride(d), value,
                d.width);
          }
        }
      }
      break;
    default:
      break;
  }
  return detection.length;
}

uint64_t Run(uint64_t width, uint64_t height, uint64_t) {
  if (detection.handle == nullptr) return ~0ull;
  AcDetNetOutputs outputs{};
  outputs.base[kAcDetBlockFace] = detection.block;
  outputs.length[kAcDetBlockFace] = detection.length;
  outputs.offsets[kAcDetBlockFace] = detection.offsets;
  outputs.count[kAcDetBlockFace] = kAcDetNumOutputs;
  const AcDetControl control{.width = static_cast<uint32_t>(width),
                             .height = static_cast<uint32_t>(height),
                             .orientation = 0};
  const AcStatus status =
      AcDetPostProcess(detection.handle, &control, &outputs, &detection.states, detection.result);
  const AcResult& r = *detection.result;
  const uint64_t confidence = r.numFaces != 0 ? static_cast<uint32_t>(r.faces[0].confidence) : 0;
  return (static_cast<uint64_t>(status) & 0xFF) | uint64_t{r.numFaces} << 8 |
         uint64_t{r.numObjects} << 16 | confidence << 32;
}

uint64_t Face(uint64_t field, uint64_t, uint64_t) {
  if (detection.result == nullptr || detection.result->numFaces == 0) return ~0ull;
  const AcFace& face = detection.result->faces[0];
  const float values[4] = {face.x, face.y, face.width, face.height};
  if (field < 4) {
    uint32_t bits;
    std::memcpy(&bits, &values[field], sizeof bits);
    return bits;
  }
  return static_cast<uint32_t>(field == 4 ? face.roll : face.yaw);
}

constexpr std::array<DrvStep, 3> kRows{{
    {"dtinit", Init},
    {"dtrun", Run},
    {"dtface", Face},
}};

}  // namespace

DRV_STEPS(dt, kRows);
