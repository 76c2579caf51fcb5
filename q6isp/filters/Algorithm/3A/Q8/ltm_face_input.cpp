// The frame's faces for the local tone-mapping driver: the newest face node of the channel from
// the region-of-interest service, scaled to the processing window and mapped into the block
// layout's domain. Without a node the driver keeps the faces it has.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace {

/// Processing-window domains: the faces' frame, the descriptor's size, the block layout's.
constexpr uint32_t kFaceDomain = 0;
constexpr uint32_t kDescriptorDomain = 1;
constexpr uint32_t kBlockDomain = 4;
/// The region-of-interest service keeps the nodes of channels 0 to 5; callers ask no others.
constexpr uint8_t kRoiChannels = 6;

}  // namespace

void CLTM::ProcessFDInput(const q6isp::sMetaData* meta) {
  CROIService* roi = CROIService::instance;
  if (roi == nullptr || meta == nullptr || driver == nullptr) return;
  const uint8_t channel = meta->focusFrame.channel;
  if (channel >= kRoiChannels) return;
  uint64_t index = 0;
  uint64_t found = 0;
  bool flag = false;
  // Time stamp 0 selects the newest entry.
  if (roi->GetIndexByTs(ROI_INDEX_FD, 0, index, found, flag, channel) != 0) return;
  _sROIInfoNode& node = faceNode;
  node = {};
  if (roi->GetByIndex(ROI_INDEX_FD, index, node, channel, true) != 0) return;

  const uint32_t frameNumber = meta->head.frameNumber;
  CProcWindowService* windows = CProcWindowService::instance;
  const auto sizeOf = [&](uint32_t domain) {
    const sProcWindowSize* size =
        windows != nullptr
            ? windows->ProcWindowOutputSizeGet(channel, eProcWindowSize{domain}, frameNumber)
            : nullptr;
    return size != nullptr ? *size : sProcWindowSize{};
  };
  faceDescriptor = {};
  faceDescriptor.frameNumber = node.frameNumber;
  faceDescriptor.timeStampLow = static_cast<uint32_t>(node.timestamp);
  faceDescriptor.timeStampHigh = static_cast<uint32_t>(node.timestamp >> 32);
  const sProcWindowSize descriptorSize = sizeOf(kDescriptorDomain);
  faceDescriptor.width = descriptorSize.width;
  faceDescriptor.height = descriptorSize.height;
  faceDescriptor.largestFace = -1;

  const sProcWindowSize frame = sizeOf(kFaceDomain);
  const auto width = static_cast<float>(frame.width);
  const auto height = static_cast<float>(frame.height);
  float largestArea = 0;
  uint32_t stored = 0;
  const size_t examined = std::min<size_t>(node.faceCount, kFaces);
  for (size_t i = 0; i < examined; ++i) {
    const _sROIItem& item = node.faces[i];
    if (item.haveFace == 0) continue;
    const float area = item.face.width * item.face.height;
    if (area > largestArea) {
      largestArea = area;
      faceDescriptor.largestFace = static_cast<int32_t>(stored);
    }
    sCIspFDProcFaceDescr& face = faces[stored];
    face = {};
    const q6isp::wire::sBTRect inFrame{
        .x = base::SaturateCast<int32_t>(item.face.x * width),
        .y = base::SaturateCast<int32_t>(item.face.y * height),
        .width = base::SaturateCast<uint32_t>(item.face.width * width),
        .height = base::SaturateCast<uint32_t>(item.face.height * height)};
    q6isp::wire::sBTRect inBlocks = inFrame;
    if (windows != nullptr) {
      (void)windows->MapAbsoluteRect(channel, kFaceDomain, kBlockDomain, inFrame, inBlocks,
                                     frameNumber, false);
    }
    face.rect = {.x = static_cast<uint32_t>(inBlocks.x.get()),
                 .y = static_cast<uint32_t>(inBlocks.y.get()),
                 .width = inBlocks.width,
                 .height = inBlocks.height};
    face.identifier = item.haveFace;
    face.score = base::SaturateCast<uint32_t>(item.confidence);
    face.entryWord = item.identifier;
    ++stored;
  }
  faceDescriptor.faceCount = stored;
  driver->SetFaceData(&faceDescriptor, faces.data());
}
