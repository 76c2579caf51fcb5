// The regions handed to the region-of-interest service: faces and objects clamped to the detection
// frame, scaled to the output and clipped to it, the largest square face the primary one and the
// largest object the selected one; the salient region with its map. Each entry keeps both
// rectangles (normalised to the processing window and over the output) and its region type, which
// the overlays draw as its colour.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/CAICamMetaDervo2.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

constexpr float kFrameWidth = 608.0f, kFrameHeight = 448.0f;
constexpr uint32_t kSquareFaceRegion = 2, kOtherFaceRegion = 13;
/// The region type of an object, by object type 1 to 5.
constexpr uint32_t kObjectRegion[] = {0, 4, 21, 33, 41, 29};
/// What the saliency node carries beside its map.
constexpr uint8_t kSaliencyValue = 12;

/// A network box clamped to the detection frame, scaled and clipped to the output.
struct OutputBox {
  int32_t x, y;
  uint32_t width, height;
  bool inside;  ///< Starts inside the output.
};

OutputBox ClampScaleClip(float x, float y, float width, float height, float scale,
                         uint32_t outWidth, uint32_t outHeight) {
  const float cx = std::min(std::max(x, 0.0f), kFrameWidth);
  const float cy = std::min(std::max(y, 0.0f), kFrameHeight);
  const float cw = std::max(std::min(width - 1.0f, kFrameWidth - cx), 0.0f);
  const float ch = std::max(std::min(height - 1.0f, kFrameHeight - cy), 0.0f);
  OutputBox box{base::SaturateCast<int32_t>(scale * cx), base::SaturateCast<int32_t>(scale * cy),
                base::SaturateCast<uint32_t>(scale * cw), base::SaturateCast<uint32_t>(scale * ch),
                false};
  if (box.x >= static_cast<int64_t>(outWidth) || box.y >= static_cast<int64_t>(outHeight)) {
    return box;
  }
  box.width = std::min<uint32_t>(box.width, outWidth - static_cast<uint32_t>(box.x));
  box.height = std::min<uint32_t>(box.height, outHeight - static_cast<uint32_t>(box.y));
  box.inside = true;
  return box;
}

_sWindowtem OverOutput(const OutputBox& box, uint32_t outWidth, uint32_t outHeight) {
  const float w = static_cast<float>(outWidth), h = static_cast<float>(outHeight);
  return {static_cast<float>(box.x) / w, static_cast<float>(box.y) / h,
          static_cast<float>(box.width) / w, static_cast<float>(box.height) / h};
}

/// The output box mapped to the raw frame and normalised by the processing-window service.
_sWindowtem WindowNormalised(uint32_t channel, const OutputBox& box, uint32_t frameNumber) {
  CProcWindowService* windows = CProcWindowService::instance;
  if (windows == nullptr) return {};
  const q6isp::wire::sBTRect output{box.x, box.y, box.width, box.height};
  q6isp::wire::sBTRect raw{};
  sFloatRect n{};
  const auto c = static_cast<uint8_t>(channel);
  if (windows->MapAbsoluteRect(c, CAICamMetaDervo2::kFromDomain, CAICamMetaDervo2::kToDomain,
                               output, raw, frameNumber, false) != 0 ||
      windows->NormalizeRawRect(c, raw, n, frameNumber) != 0) {
    return {};
  }
  return {n.x, n.y, n.width, n.height};
}

}  // namespace

void CAICamMetaDervo2::ReportROI(const AcResult& result, uint32_t channel) {
  roiNode_ = {};
  saliencyNode_ = {};
  // The channel's own history holds the node.
  roiNode_.channel = channel;
  roiNode_.historyChannel = channel;
  roiNode_.timestamp = timestamp_;
  roiNode_.frameNumber = frameNumber_;
  saliencyNode_.timestamp = timestamp_;
  roiNode_.faceCount = 0;
  roiNode_.primaryFaceIndex = -1;
  roiNode_.objectCount = 0;
  roiNode_.selectedObjectIndex = 0;

  uint32_t outWidth = 0, outHeight = 0;
  if (CProcWindowService::instance != nullptr) {
    const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
        static_cast<uint8_t>(channel), static_cast<eProcWindowSize>(kOutputWindow), frameNumber_);
    if (size != nullptr) {
      outWidth = size->width;
      outHeight = size->height;
    }
  }
  const float scale = Scale(outWidth, outHeight);

  uint64_t largestFace = 0;
  for (uint32_t i = 0; i < std::min(result.numFaces, kAcMaxFaces); ++i) {
    const AcFace& face = result.faces[i];
    if (face.type != kAcFaceType || roiNode_.faceCount >= _sROIInfoNode::kFaces) continue;
    const OutputBox box =
        ClampScaleClip(face.x, face.y, face.width, face.height, scale, outWidth, outHeight);
    if (!box.inside) continue;
    const uint64_t area = uint64_t{box.width} * box.height;
    if (face.square != 0 && area > largestFace) {
      largestFace = area;
      roiNode_.primaryFaceIndex = static_cast<int32_t>(roiNode_.faceCount);
    }
    _sROIItem& entry = roiNode_.faces[roiNode_.faceCount++];
    entry.identifier = face.id;
    entry.face = WindowNormalised(channel, box, frameNumber_);
    // The box over the output is both the label's anchor and the face's second rectangle.
    entry.overlay = OverOutput(box, outWidth, outHeight);
    entry.faceAlt = entry.overlay;
    entry.haveFace = 1;
    entry.confidence = static_cast<float>(face.confidence);
    entry.faceColour = face.square != 0 ? kSquareFaceRegion : kOtherFaceRegion;
    entry.frontal = face.square;
    roiNode_.valid = 1;
  }

  uint64_t largestObject = 0;
  for (uint32_t i = 0; i < std::min(result.numObjects, kAcMaxObjects); ++i) {
    const AcObject& object = result.objects[i];
    if (object.type < 1 || object.type > 5 || roiNode_.objectCount >= _sROIInfoNode::kObjects) {
      continue;
    }
    const OutputBox box =
        ClampScaleClip(object.x, object.y, object.width, object.height, scale, outWidth, outHeight);
    if (!box.inside) continue;
    const uint64_t area = uint64_t{box.width} * box.height;
    if (area > largestObject) {
      largestObject = area;
      roiNode_.selectedObjectIndex = roiNode_.objectCount;
    }
    _sROIItemObject& entry = roiNode_.objects[roiNode_.objectCount++];
    entry.identifier = object.id;
    entry.category = object.type;
    entry.rect = WindowNormalised(channel, box, frameNumber_);
    entry.overlay = OverOutput(box, outWidth, outHeight);
    entry.valid = 1;
    entry.score = static_cast<float>(object.confidence);
    entry.colour = kObjectRegion[object.type];
  }

  ReportSaliency(result, channel, scale, outWidth, outHeight);
  if (CROIService::instance == nullptr) return;
  (void)CROIService::instance->AddROI(static_cast<_eROIIndex>(kROIIndex), roiNode_);
  CROIService::instance->SaliencySetNode(channel, saliencyNode_);
}

// Rectangle 0's words: the box over the output, then the window-normalised box, the confidence,
// the identifier and the type.
void CAICamMetaDervo2::ReportSaliency(const AcResult& result, uint32_t channel, float scale,
                                      uint32_t outWidth, uint32_t outHeight) {
  const AcObject& salient = result.saliencyObject;
  if (result.numSaliencyObjects > 0 && salient.type == kAcSaliencyObjectType) {
    const OutputBox box = ClampScaleClip(salient.x, salient.y, salient.width, salient.height, scale,
                                         outWidth, outHeight);
    if (box.inside) {
      const _sWindowtem over = OverOutput(box, outWidth, outHeight);
      const _sWindowtem normalised = WindowNormalised(channel, box, frameNumber_);
      float* words = saliencyNode_.rectangleWords;
      saliencyNode_.rectangleCount = 1;
      const float values[] = {over.x,
                              over.y,
                              over.width,
                              over.height,
                              normalised.x,
                              normalised.y,
                              normalised.width,
                              normalised.height,
                              static_cast<float>(salient.confidence),
                              static_cast<float>(salient.id),
                              static_cast<float>(kAcSaliencyObjectType)};
      std::copy(std::begin(values), std::end(values), words);
    }
  }
  saliencyNode_.mapWidth = result.saliencyMapWidth;
  saliencyNode_.mapHeight = result.saliencyMapHeight;
  saliencyNode_.mapStride = result.saliencyMapStride;
  saliencyNode_.mapValid = result.saliencyMapValid;
  saliencyNode_.saliencyValue = kSaliencyValue;
  if (result.saliencyMapValid != 0) {
    std::memcpy(saliencyNode_.map, result.saliencyMap, sizeof(result.saliencyMap));
  }
}
