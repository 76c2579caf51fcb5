// The services' steps: the processing windows of the services scenario and rectangles mapped
// through them, and the power-control service's operations.
#include "q6isp/common/imageflow/tests/sb_steps.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "hal/memory.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/CBuffer.h"

namespace graph_test {
namespace {

using sb::DrawOp;
using sb::kNoService;
using sb::PowerOp;
namespace rect_word = sb::rect_word;

/// The services scenario's windows: crops 0-3 and sizes 0-2.
struct ScenarioWindows {
  static constexpr uint32_t kCrops =
      1u << PW_CROP_SENSOR | 1u << PW_CROP_FRONT_END | 1u << PW_CROP_FSCL | 1u << PW_CROP_BES;
  static constexpr uint32_t kSizes = 1u << PW_SIZE_RAW | 1u << PW_SIZE_FSCL | 1u << PW_SIZE_BES;

  ScenarioWindows() {
    crops[PW_CROP_SENSOR] = {40, 30, 4080, 3060};
    crops[PW_CROP_FRONT_END] = {10, 10, 4060, 3040};
    crops[PW_CROP_FSCL] = {20, 10, 3840, 2880};
    crops[PW_CROP_BES] = {60, 45, 2400, 1800};
    sizes[PW_SIZE_RAW] = {4128, 3096};
    sizes[PW_SIZE_FSCL] = {2880, 2160};
    sizes[PW_SIZE_BES] = {1200, 900};
  }
  sProcWindowRect crops[kProcWindowCropLast] = {};
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
};

/// a: channel. Writes the services scenario's windows into the channel's standing record.
uint64_t Windows(uint64_t channel, uint64_t, uint64_t) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return kNoService;
  const auto c = static_cast<uint8_t>(channel);
  const ScenarioWindows w;
  service->FsclEnableSet(c, true, false);
  service->ProcWindowSet(c, 0, w.crops, w.sizes, false, w.kCrops, w.kSizes, {}, {}, false, 0, false,
                         false);
  return 0;
}

/// a: channel, b: frame id. The same windows as the frame's own record, with every slot named.
uint64_t FrameWindows(uint64_t channel, uint64_t frame, uint64_t) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return kNoService;
  const ScenarioWindows w;
  service->ProcWindowSet(static_cast<uint8_t>(channel), static_cast<uint32_t>(frame), w.crops,
                         w.sizes, true, (1u << kProcWindowCropLast) - 1,
                         (1u << kProcWindowSizeLast) - 1, {}, {}, false, 0, false, false);
  return 0;
}

/// a: channel, b: size slot, c: frame id. Answers width | height << 32.
uint64_t OutputSize(uint64_t channel, uint64_t kind, uint64_t frame) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return kNoService;
  const sProcWindowSize* size = service->ProcWindowOutputSizeGet(static_cast<uint8_t>(channel),
                                                                 static_cast<eProcWindowSize>(kind),
                                                                 static_cast<uint32_t>(frame));
  return uint64_t{size->width} | uint64_t{size->height} << 32;
}

/// a: channel | still << 8 | frame id << 16, b: from | to << 8, c: the rectangle.
uint64_t Map(uint64_t channel, uint64_t domains, uint64_t rect) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return kNoService;
  const q6isp::wire::sBTRect in{static_cast<int16_t>(rect_word::kX.in(rect)),
                                static_cast<int16_t>(rect_word::kY.in(rect)),
                                static_cast<uint32_t>(rect_word::kWidth.in(rect)),
                                static_cast<uint32_t>(rect_word::kHeight.in(rect))};
  q6isp::wire::sBTRect out{};
  (void)service->MapAbsoluteRect(static_cast<uint8_t>(channel), domains & 0xFF, domains >> 8 & 0xFF,
                                 in, out, static_cast<uint32_t>(channel >> 16),
                                 (channel >> 8 & 1) != 0);
  return sb::PackRect(out.x.get(), out.y.get(), out.width.get(), out.height.get());
}

/// a: PowerOp, b: domain, c: flag.
uint64_t Power(uint64_t op, uint64_t domain, uint64_t flag) {
  CPowerControlService* service = CPowerControlService::instance;
  if (service == nullptr) return kNoService;
  const auto d = static_cast<_ePowerDomainId>(domain);
  switch (static_cast<PowerOp>(op)) {
    case PowerOp::kControl:
      return static_cast<uint64_t>(service->PowerControl(d, flag != 0));
    case PowerOp::kClient:
      return static_cast<uint64_t>(service->RegisterDomainClientPriv(d, flag != 0));
    case PowerOp::kStatus:
      return static_cast<uint64_t>(service->GetPowerStatus(d));
    case PowerOp::kValid:
      return service->IsPMUValid() ? 1 : 0;
    case PowerOp::kEnable:
      service->PowerServiceEnable(static_cast<uint8_t>(flag));
      return 0;
    case PowerOp::kResume:
      return static_cast<uint64_t>(service->Resume());
    case PowerOp::kBase:
      return service->SetPMUBaseAddress(hal::Address(flag)) ? 1 : 0;
  }
  return kNoService;
}

/// The frame the drawing steps draw into: a luma plane and a Cb Cr plane of half its height.
struct DrawFrame {
  static constexpr size_t kLuma = size_t{sb::kFrameWidth} * sb::kFrameHeight;
  uint8_t luma[kLuma];
  uint8_t chroma[kLuma / 2];
  CBuffer buffer{nullptr, false};
};

DrawFrame& Frame() {
  static DrawFrame* frame = nullptr;
  if (frame == nullptr) {
    frame = new DrawFrame{};
    const vrn::Plane planes[] = {
        {hal::AddressOf(frame->luma), sizeof(frame->luma), sb::kFrameWidth, sizeof(frame->luma)},
        {hal::AddressOf(frame->chroma), sizeof(frame->chroma), sb::kFrameWidth,
         sizeof(frame->chroma)}};
    frame->buffer.Assign(0, planes);
  }
  return *frame;
}

/// The saliency node's storage, off the harness task's stack.
sROISaliencyNode& SaliencyNode() {
  static sROISaliencyNode* node = nullptr;
  if (node == nullptr) node = new sROISaliencyNode{};
  return *node;
}

uint64_t AddFace(CROIService& service, uint64_t identifier, uint64_t channel) {
  _sROIInfoNode node{};
  node.timestamp = IspTimeCodeGet();
  node.channel = node.historyChannel = static_cast<uint32_t>(channel);
  node.faceCount = 1;
  node.faces[0].identifier = static_cast<uint32_t>(identifier);
  node.faces[0].face = {sb::kBoxX, sb::kBoxY, sb::kBoxWidth, sb::kBoxHeight};
  node.faces[0].faceColour = kColorWhite;
  return static_cast<uint64_t>(service.AddROI(ROI_INDEX_FD, node));
}

void SetDisplay(CROIService& service, uint64_t display) {
  sROIDisplayNode node{};
  node.timestamp = IspTimeCodeGet();
  node.count = 1;
  node.entries[0] = {sb::kBoxX, sb::kBoxY, sb::kBoxWidth, sb::kBoxHeight, kColorWhite};
  service.DisplaySetNode(0, static_cast<eDisplayID>(display), node);
}

void ShowSaliency(CROIService& service, DrawFrame& frame, uint64_t gate) {
  sROISaliencyNode& node = SaliencyNode();
  node = {};
  node.timestamp = IspTimeCodeGet();
  node.mapWidth = node.mapHeight = node.mapStride = 4;
  node.mapValid = 1;
  std::fill(std::begin(node.map), std::end(node.map), 128);
  service.SaliencySetNode(0, node);
  service.saliencyConfig = 1 | static_cast<uint32_t>(gate & 0xFF) << 24;
  service.saliencyCorner = 0;
  service.SaliencyDisplay(0, &frame.buffer, static_cast<int32_t>(sb::kFrameWidth),
                          static_cast<int32_t>(sb::kFrameHeight), 0, 0, 0);
}

/// a: DrawOp; b, c: its arguments.
uint64_t Draw(uint64_t op, uint64_t a, uint64_t b) {
  CROIService* service = CROIService::instance;
  if (service == nullptr) return kNoService;
  DrawFrame& frame = Frame();
  constexpr auto kWidth = static_cast<int32_t>(sb::kFrameWidth);
  constexpr auto kHeight = static_cast<int32_t>(sb::kFrameHeight);
  switch (static_cast<DrawOp>(op)) {
    case DrawOp::kClear:
      std::fill(std::begin(frame.luma), std::end(frame.luma), 0);
      std::fill(std::begin(frame.chroma), std::end(frame.chroma), 0);
      return 0;
    case DrawOp::kFace:
      return AddFace(*service, a, b);
    case DrawOp::kLatest:
      service->DrawLatestRect(ROI_INDEX_FD, &frame.buffer, kWidth, kHeight,
                              static_cast<uint32_t>(a), static_cast<uint32_t>(b), 0, 0, 0);
      return 0;
    case DrawOp::kLuma:
      return a < sb::kFrameWidth && b < sb::kFrameHeight ? frame.luma[b * sb::kFrameWidth + a]
                                                         : kBadArgument;
    case DrawOp::kMask:
      service->overlayMask = static_cast<uint32_t>(a);
      service->overlayStream = static_cast<uint32_t>(b);
      return 0;
    case DrawOp::kDisplay:
      SetDisplay(*service, a);
      return 0;
    case DrawOp::kShow:
      service->Display(static_cast<eDisplayID>(a), 0, &frame.buffer, kWidth, kHeight, 0, 0, 0, 0);
      return 0;
    case DrawOp::kSaliency:
      ShowSaliency(*service, frame, a);
      return 0;
  }
  return kBadArgument;
}

constexpr std::array<DrvStep, 6> kRows{{
    {"sbwin", Windows},
    {"sbframe", FrameWindows},
    {"sbsize", OutputSize},
    {"sbmap", Map},
    {"sbpower", Power},
    {"sbdraw", Draw},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(sb, graph_test::kRows);
