// The white-balance filter's inputs beside the statistics: the newest face detections of the
// channel, scaled into the processing window's pixels, and the scene classifier's hint.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/3A/awb_channel.h"
#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace {

/// A face is kept when its area in output pixels exceeds this.
constexpr float kMinFaceArea = 50000.0f;

// Drops the fraction. The saturating cast matters because a plain static_cast of a negative or too
// large float would be undefined behaviour.
uint32_t Truncated(float value) { return base::SaturateCast<uint32_t>(value); }

}  // namespace

// Looks up a detection index, reads its node, then converts the faces and hands them to the
// engine. A failure before that returns with the previous descriptor intact and no engine call.
// `channel` selects only the state; the services are asked with the channel number from the
// frame's metadata.
void CAWBVelmo::ProcessFDInput(size_t channel, const q6isp::sMetaData& meta) {
  sAWBChannelState& s = *state[channel];
  CROIService* roi = CROIService::instance;
  if (roi == nullptr) return;
  const q6isp::sAWBFrameInputs in = q6isp::LoadAWBFrameInputs(meta);
  const uint32_t frameChannel = in.channel;
  uint64_t index = 0;
  uint64_t found = 0;
  bool flag = false;
  if (roi->GetIndexByTs(ROI_INDEX_FD, 0, index, found, flag, frameChannel) != 0) return;
  _sROIInfoNode node{};
  if (roi->GetByIndex(ROI_INDEX_FD, index, node, frameChannel, true) != 0) return;

  q6isp::sCIspFDProcDescr& descr = s.faceDescr;
  descr = {};
  descr.frameNumber = node.frameNumber;
  descr.timeStampLow = static_cast<uint32_t>(node.timestamp);
  descr.timeStampHigh = static_cast<uint32_t>(node.timestamp >> 32);
  const uint32_t counter = in.frameCounter;
  const auto channel8 = static_cast<uint8_t>(frameChannel);
  CProcWindowService* windows = CProcWindowService::instance;
  // Without a window service or a size record both dimensions become 0, no face passes the area
  // test, and the engine receives an empty set.
  const sProcWindowSize* size =
      windows != nullptr ? windows->ProcWindowOutputSizeGet(channel8, eProcWindowSize{0}, counter)
                         : nullptr;
  descr.width = size != nullptr ? size->width : 0;
  descr.height = size != nullptr ? size->height : 0;
  descr.faceCount = 0;
  descr.largestFace = -1;
  const sProcWindowCrop* crop0 =
      windows != nullptr ? windows->ProcWindowAbsoluteCropGet(channel8, eProcWindowCrop{0}, counter)
                         : nullptr;
  const sProcWindowCrop* crop1 =
      windows != nullptr ? windows->ProcWindowAbsoluteCropGet(channel8, eProcWindowCrop{1}, counter)
                         : nullptr;
  const auto outputWidth = static_cast<float>(descr.width);
  const auto outputHeight = static_cast<float>(descr.height);

  float largestArea = 0.0f;
  uint32_t kept = 0;
  const uint32_t faces = std::min<uint32_t>(node.faceCount, q6isp::kFDMaxFaces);
  for (uint32_t i = 0; i < faces; ++i) {
    const _sROIItem& face = node.faces[i];
    if (face.haveFace == 0) continue;
    // Face sizes are fractions of the output: in a 1920 x 1080 window a 0.2 x 0.2 face is 384 x
    // 216 = 82,944 pixels and stays, while a 0.1 x 0.1 face is 20,736 and goes.
    const float width = face.face.width * outputWidth;
    const float height = face.face.height * outputHeight;
    // The negated comparison also drops a NaN area.
    if (!(width * height > kMinFaceArea)) continue;
    const float area = face.face.width * face.face.height;
    // Strictly greater, so the first of equal faces wins. The stored index counts kept faces: if
    // face 0 is dropped and face 1 is the largest, `largestFace` is 0.
    if (area > largestArea) {
      largestArea = area;
      descr.largestFace = static_cast<int32_t>(kept);
    }
    // Signed 64-bit values let the crop offsets take the position below zero; the rectangle then
    // clamps it, so 100 minus an offset of 130 gives 0 instead of wrapping.
    int64_t x = static_cast<int64_t>(Truncated(face.face.x * outputWidth));
    int64_t y = static_cast<int64_t>(Truncated(face.face.y * outputHeight));
    if (crop0 != nullptr) {
      x -= crop0->x;
      y -= crop0->y;
    }
    if (in.singleCrop == 0 && crop1 != nullptr) {
      x -= crop1->x;
      y -= crop1->y;
    }
    q6isp::sCIspFDProcFaceDescr& record = s.faces[kept];
    record = {};
    record.rect = {.x = static_cast<uint32_t>(std::max<int64_t>(x, 0)),
                   .y = static_cast<uint32_t>(std::max<int64_t>(y, 0)),
                   .width = Truncated(width),
                   .height = Truncated(height)};
    record.score = Truncated(face.confidence);
    record.identifier = static_cast<uint16_t>(face.identifier);
    record.entryWord = face.faceColour;
    ++kept;
  }
  descr.faceCount = kept;
  s.engine->SetFaceData(&descr, s.faces);
}

void CAWBVelmo::SceneClassificationHint(sAWBChannelState& s) {
  CClassifierService* classifier = CClassifierService::instance;
  if (classifier == nullptr) return;
  float confidence = 0.0f;
  float first = 0.0f;
  float second = 0.0f;
  float third = 0.0f;
  bool valid = false;
  const auto channel = static_cast<uint32_t>(s.channel);
  // A non-zero return or a cleared valid flag ends here without a call to the engine.
  if (classifier->GetSceneClassConfidenceforAWB(channel, confidence, first, second, third, valid) ==
          0 ||
      !valid) {
    return;
  }
  // The class comes from the host's classifier record: a value past 32 bits saturates.
  const q6isp::sSceneDebugParam debug{.sceneClass = base::SaturateCast<int32_t>(first),
                                      .confidence = confidence};
  // Only a confidence of at least 1.0 sets the first flag; 0.99 passes false, though the debug
  // record still carries it.
  s.engine->SetSceneClassificationHint(confidence >= 1.0f, false, debug);
}
