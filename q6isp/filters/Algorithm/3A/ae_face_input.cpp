// The exposure filter's face input: the frame's face detections from the region-of-interest
// service, scaled into the statistics window, for the engine's face-weighted metering.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace {

using A = AEFilterAccess;

uint32_t ClampedOffset(float value, int32_t crop) {
  const int64_t offset = static_cast<int64_t>(base::SaturateCast<int32_t>(value)) - crop;
  return static_cast<uint32_t>(std::max<int64_t>(offset, 0));
}

}  // namespace

void CAEVelmo::ProcessFDInput(size_t channel, const void* metadata) {
  sAEChannelContext* c = channel < kMaxChannels ? context[channel] : nullptr;
  sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  CROIService* roi = CROIService::instance;
  if (c == nullptr || r == nullptr || r->engine == nullptr || roi == nullptr ||
      metadata == nullptr) {
    return;
  }
  const auto& meta = *static_cast<const q6isp::sMetaData*>(metadata);
  uint64_t index = 0;
  uint64_t found = 0;
  bool flag = false;
  const uint64_t timestamp = meta.head.timestamp;
  const auto roiChannel = static_cast<uint32_t>(channel);
  if (roi->GetIndexByTs(ROI_INDEX_FD, timestamp, index, found, flag, roiChannel) != 0) {
    return;
  }
  _sROIInfoNode node{};
  if (roi->GetByIndex(ROI_INDEX_FD, index, node, roiChannel, true) != 0) return;

  const uint32_t frameNumber = meta.head.frameNumber;
  const auto channel8 = static_cast<uint8_t>(channel);
  CProcWindowService* windows = CProcWindowService::instance;
  const sProcWindowSize* size = windows != nullptr ? windows->ProcWindowOutputSizeGet(
                                                         channel8, eProcWindowSize{0}, frameNumber)
                                                   : nullptr;
  const sProcWindowCrop* crop = windows != nullptr ? windows->ProcWindowAbsoluteCropGet(
                                                         channel8, eProcWindowCrop{0}, frameNumber)
                                                   : nullptr;
  q6isp::sCIspFDProcDescr descr{};
  descr.frameNumber = node.frameNumber;
  descr.timeStampLow = static_cast<uint32_t>(node.timestamp);
  descr.timeStampHigh = static_cast<uint32_t>(node.timestamp >> 32);
  descr.width = size != nullptr ? size->width : uint32_t{meta.head.width};
  descr.height = size != nullptr ? size->height : uint32_t{meta.head.height};
  descr.largestFace = -1;
  // Faces are normalised to the processing window; the statistics window is the frame's.
  const auto statsWidth = static_cast<float>(uint32_t{meta.head.width});
  const auto statsHeight = static_cast<float>(uint32_t{meta.head.height});
  q6isp::sCIspFDProcFaceDescr faces[q6isp::kFDMaxFaces]{};
  const uint32_t count = std::min<uint32_t>(node.faceCount, q6isp::kFDMaxFaces);
  float largest = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const _sROIItem& item = node.faces[i];
    q6isp::sCIspFDProcFaceDescr& face = faces[descr.faceCount];
    face.rect = {.x = ClampedOffset(item.face.x * statsWidth, crop != nullptr ? crop->x : 0),
                 .y = ClampedOffset(item.face.y * statsHeight, crop != nullptr ? crop->y : 0),
                 .width = base::SaturateCast<uint32_t>(item.face.width * statsWidth),
                 .height = base::SaturateCast<uint32_t>(item.face.height * statsHeight)};
    face.score = base::SaturateCast<uint32_t>(item.confidence);
    face.identifier = static_cast<uint16_t>(item.identifier);
    const float area = item.face.width * item.face.height;
    if (area > largest) {
      largest = area;
      descr.largestFace = static_cast<int32_t>(descr.faceCount);
    }
    ++descr.faceCount;
  }
  r->engine->SetFaceData(&descr, faces, ae_frame::HostAE(*c));
}
