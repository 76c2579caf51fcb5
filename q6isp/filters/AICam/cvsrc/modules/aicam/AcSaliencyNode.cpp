// The saliency node's initialisation, its two map passes and the mapping of its box to the source
// image. Map bytes: the first map is the network's saliency (scale × raw signed byte) times 255,
// kept while the box search runs on it; the final map is the probability above
// `probabilityOffset`, rescaled to 0-255.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

constexpr char kLogSource[] = "acallcpp";

namespace data = q6isp::board174::aicam_nodes;

/// Bytes of the work buffer for a map of `height` × `width`: the summed-area table of
/// (height + 1) × (width + 1) floats, then the labelling's label map and per-label records.
uint32_t WorkSize(uint32_t height, uint32_t width) {
  return (4 * height + 4) * (width + 1) + 2 * height * width + (height / 2) * (width / 2) * 24;
}

/// Each map byte from its raw output byte through `table`. The sizes are read once: the map's
/// bytes could alias anything.
void MapRows(const BmBuffer& output, const uint8_t* table, AcResult* result) {
  const uint32_t height = output.height;
  const uint32_t width = output.width;
  const uint32_t stride = output.stride;
  const uint8_t* raw = output.data;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* map = result->saliencyMap[row];
    const uint8_t* in = raw + row * stride;
    for (uint32_t column = 0; column < width; ++column) map[column] = table[in[column]];
  }
}

}  // namespace

AcSaliencyNode::~AcSaliencyNode() {
  if (work_ != nullptr) _vrnFree(work_);
}

AcStatus AcSaliencyNode::init(const uint8_t* config, AcSaliencyNodeState* state) {
  if (state->version != kAcNodeStateVersion) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "Incorrect det node state version (%u vs %u)\n", state->version,
                   kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  if (state->phase != kAcDetPhaseCreated && state->phase != kAcDetPhaseReady) {
    return kAcInvalidArgument;
  }
  // The configuration is read in place, not copied to the stack: only its input description is
  // checked before it is installed.
  const uint8_t* raw = config;
  if (raw == nullptr) {
    constexpr size_t kLength = sizeof data::kAcSaliencyNodeConfigDefaultRawData;
    if (kLength != sizeof(AcSaliencyNodeConfig)) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "Incorrect kAcSaliencyNodeConfigDefaultRawData_len (expected %d, actual %d)\n",
                     static_cast<int>(sizeof(AcSaliencyNodeConfig)), static_cast<int>(kLength));
      return kAcConfigLength;
    }
    raw = data::kAcSaliencyNodeConfigDefaultRawData;
  }
  AcTensorDesc input;
  std::memcpy(&input, raw + offsetof(AcSaliencyNodeConfig, input), sizeof input);
  if (input.height == 0 || input.width == 0) return kAcInvalidArgument;

  std::memcpy(&config_, raw, sizeof config_);
  BuildLevels();
  if (work_ != nullptr) _vrnFree(work_);
  workSize_ = WorkSize(config_.output.height, config_.output.width);
  work_ = static_cast<uint8_t*>(_vrnMalloc(workSize_));
  if (work_ == nullptr) {
    workSize_ = 0;
    return kAcInvalidArgument;
  }
  state->phase = kAcDetPhaseReady;
  state->frameCounter = kAcDetFirstFrame;
  previous_ = {};
  run_ = 0;
  return kAcSuccess;
}

AcStatus AcSaliencyNode::postProcessSaliency(const BmBuffer* outputs, uint32_t count,
                                             AcSaliencyNodeState* /*state*/, AcResult* result) {
  result->numSaliencyObjects = 0;
  if (outputs == nullptr || count == 0) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Missing saliency map output!\n");
    result->saliencyMapValid = 0;
    return kAcInvalidArgument;
  }
  const BmBuffer& output = outputs[0];
  if (output.width != result->saliencyMapWidth || output.height != result->saliencyMapHeight ||
      output.width > kAcSaliencyMapStride || output.height > kAcSaliencyMapRows) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "Incorrectly sized saliency map output!\n");
    result->saliencyMapValid = 0;
    return kAcInvalidArgument;
  }

  WriteFirstMap(output, result);
  if (run_ != 0) {
    BmBuffer map{&result->saliencyMap[0][0], result->saliencyMapHeight, result->saliencyMapWidth,
                 kAcSaliencyMapStride, kBmUint8};
    (void)convertSaliencyMapToBoundingBoxes(&map, result, work_, workSize_, config_.regionThreshold,
                                            config_.edgeGain, config_.edgeTolerance, &previous_,
                                            kBoxSearchIterations);
  }
  WriteFinalMap(output, result);
  if (result->saliencyObject.confidence == 0 || result->numSaliencyObjects == 0) {
    result->numSaliencyObjects = 0;
    result->saliencyObject = {};
  }
  previous_ = result->saliencyObject;
  return kAcSuccess;
}

/// v = outputScale x the raw signed byte, for every raw byte.
void AcSaliencyNode::BuildLevels() {
  const float offset = config_.probabilityOffset;
  for (uint32_t raw = 0; raw < 256; ++raw) {
    const float v = config_.outputScale * static_cast<float>(static_cast<int8_t>(raw));
    levels_.first[raw] = v > 0 ? base::SaturateCast<uint8_t>(v * 255) : 0;
    const float p = std::clamp((v - offset) / (1 - offset), 0.0f, 1.0f);
    levels_.final[raw] = base::SaturateCast<uint8_t>(p * 255);
    levels_.counted[raw] = v * 255 > static_cast<float>(config_.countThreshold) ? 1 : 0;
  }
}

void AcSaliencyNode::WriteFirstMap(const BmBuffer& output, AcResult* result) const {
  MapRows(output, levels_.first, result);
  result->saliencyMapStride = kAcSaliencyMapStride;
  result->saliencyMapValid = 1;
}

/// The probability map, and the count of the box's pixels above `countThreshold` as the saliency
/// object's confidence.
void AcSaliencyNode::WriteFinalMap(const BmBuffer& output, AcResult* result) const {
  // Columns and rows inside [x, x + width) and [y, y + height), within the map.
  const AcObject& box = result->saliencyObject;
  const auto first = [](float edge, uint32_t size) {
    return std::min(base::SaturateCast<uint32_t>(std::ceil(edge)), size);
  };
  const uint32_t column0 = first(box.x, output.width);
  const uint32_t column1 = std::max(column0, first(box.x + box.width, output.width));
  const uint32_t row0 = first(box.y, output.height);
  const uint32_t row1 = std::max(row0, first(box.y + box.height, output.height));
  MapRows(output, levels_.final, result);
  int32_t count = 0;
  for (uint32_t row = row0; row < row1; ++row) {
    const uint8_t* raw = output.data + row * output.stride;
    for (uint32_t column = column0; column < column1; ++column)
      count += levels_.counted[raw[column]];
  }
  result->saliencyObject.confidence = count;
}

void AcSaliencyNode::rescaleToSource(const AcImageSize& source, AcResult* result) const {
  const auto sourceWidth = static_cast<float>(source.width);
  const auto sourceHeight = static_cast<float>(source.height);
  const float f = std::min(static_cast<float>(result->saliencyMapWidth) / sourceWidth,
                           static_cast<float>(result->saliencyMapHeight) / sourceHeight);
  result->saliencyMapWidth = base::SaturateCast<uint16_t>(f * (sourceWidth - 1) + 1);
  result->saliencyMapHeight = base::SaturateCast<uint16_t>(f * (sourceHeight - 1) + 1);
  if (result->numSaliencyObjects == 0) return;

  const auto mapWidth = static_cast<float>(result->saliencyMapWidth);
  const auto mapHeight = static_cast<float>(result->saliencyMapHeight);
  const float g = std::min(mapWidth / sourceWidth, mapHeight / sourceHeight);
  AcObject& object = result->saliencyObject;
  const float x = object.x / g;
  const float y = object.y / g;
  object.width = (object.x + object.width) / g - x;
  object.height = (object.y + object.height) / g - y;
  object.x = x;
  object.y = y;
  const float share = static_cast<float>(object.confidence) / (mapWidth * mapHeight);
  object.confidence = base::SaturateCast<int32_t>(
      1000 * std::pow(static_cast<double>(share), static_cast<double>(config_.confidenceExponent)));
}
