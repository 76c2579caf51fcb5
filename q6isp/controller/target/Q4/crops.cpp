// The host's crop and size commands in the two-channel layer: the FSCL output size and crop, the
// back-end crop of the main and auxiliary outputs, the YCC crop, and the FSCL set-up derived from
// the crops that the host gives in its own reference units (fscl_sizing.cpp).
//
// Each crop is stored and becomes the 1x reference for zoom. While the channel does not stream the
// pipeline is programmed at once; while it streams, the frame-synchronous zoom path carries it.
// Setter failures are ORed into the status; the stored crops are kept in any case.
#include <bit>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/fscl_sizing.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

/// Rectangle bits of the processing-window service.
constexpr uint32_t kFsclCropBit = 0x04;
constexpr uint32_t kBesCropBit[2] = {0x08, 0x10};
constexpr uint32_t kYccCropBit = 0x40;
/// Size entry 1: the FSCL output.
constexpr uint32_t kFsclSizeBit = 0x02;
/// The capture filter's streaming mode when it does not answer.
constexpr uint32_t kDefaultStreamingMode = 4;
/// Processing window 5: the YCC crop.
constexpr uint32_t kYccWindow = 5;

bool SameRect(const q6isp::wire::sBTRect& a, const q6isp::wire::sBTRect& b) {
  return int32_t{a.x} == int32_t{b.x} && int32_t{a.y} == int32_t{b.y} &&
         uint32_t{a.width} == uint32_t{b.width} && uint32_t{a.height} == uint32_t{b.height};
}

sProcWindowRect WindowOf(const q6isp::wire::sBTRect& r) { return {r.x, r.y, r.width, r.height}; }

void WindowsCrop(const sDSCChannelInfo& info, unsigned long channel, uint32_t bit,
                 const q6isp::wire::sBTRect& crop) {
  if (CProcWindowService::instance == nullptr) return;
  sProcWindowRect crops[kProcWindowCropLast] = {};
  crops[std::countr_zero(bit)] = WindowOf(crop);
  CProcWindowService::instance->ProcWindowSet(
      static_cast<uint8_t>(channel), 0, crops, nullptr, false, bit, 0, eVisionPipe0Config{},
      ePDEPipelineConfig{}, info.zoom.sbsEnable, info.zoom.sbsShift, false, false);
}

}  // namespace

int CDSControllerQ4::ProcessFESSizeCommand(unsigned long channel, uint32_t width, uint32_t height) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  const uint16_t w = static_cast<uint16_t>(width);
  const uint16_t h = static_cast<uint16_t>(height);
  int status = 0;
  g.fsclOutputSize[0] = w;
  g.fsclOutputSize[1] = h;
  if (algoControl_ != nullptr) status |= algoControl_->FSCLOutputSizeSet(channel, w, h);
  if (!info.streaming && info.captureFilter != nullptr) {
    status |= info.captureFilter->FSCLSizeSet(channel, g.fesCrop, w, h);
  }
  // Outputs the host has not cropped follow the FSCL output.
  for (unsigned output = 0; output < 2; ++output) {
    if (g.hostCropSet[output]) continue;
    g.besCrop[output].width = width;
    g.besCrop[output].height = height;
    g.bes1xCrop[output].width = width;
    g.bes1xCrop[output].height = height;
    if (algoControl_ != nullptr) {
      status |= algoControl_->Zoom1xCropSet(channel, &g.bes1xCrop[output], output);
    }
  }
  for (unsigned output = 0; output < 2; ++output) {
    if (g.outputEnable[output]) continue;
    info.pools.outputs[output].window.width = width;
    info.pools.outputs[output].window.height = height;
  }
  if (!g.hostCropSet[2]) {
    g.yccCrop = {};
    g.yccCrop.width = width;
    g.yccCrop.height = height;
  }
  if (g.fsclBufferStride != 0 && !info.streaming) BufferInputConfigure(&info);
  g.fsclRequestedWidth = w;
  g.fsclEnable = true;
  if (CProcWindowService::instance != nullptr) {
    sProcWindowSize sizes[kProcWindowSizeLast] = {};
    sizes[PW_SIZE_FSCL] = {width, height};
    CProcWindowService::instance->ProcWindowSet(
        static_cast<uint8_t>(channel), 0, nullptr, sizes, false, 0, kFsclSizeBit,
        eVisionPipe0Config{}, ePDEPipelineConfig{}, g.sbsEnable, g.sbsShift, false, false);
  }
  return status;
}

int CDSControllerQ4::ProcessFESCropCommand(unsigned long channel,
                                           const q6isp::wire::sBTRect& crop) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  int status = 0;
  g.fesCrop = crop;
  if (algoControl_ != nullptr) status |= algoControl_->FSCLCropSet(channel, &g.fesCrop);
  g.fes1xCrop = crop;
  if (info.captureFilter != nullptr) {
    status |= info.captureFilter->Zoom1xFESCropSet(channel, g.fes1xCrop);
  }
  if (CProcWindowService::instance != nullptr) {
    CProcWindowService::instance->FsclEnableSet(static_cast<uint8_t>(channel), true, false);
    WindowsCrop(info, channel, kFsclCropBit, crop);
  }
  if (!info.streaming && info.captureFilter != nullptr) {
    status |=
        info.captureFilter->FSCLSizeSet(channel, crop, g.fsclOutputSize[0], g.fsclOutputSize[1]);
  }
  Print("[%s] CH = 0x%x  FES CROP -> [%d, %d][%d, %d] sensor [%d, %d], FSCL output [%d, %d]\n",
        NameGet(), static_cast<unsigned>(channel), int32_t{crop.x}, int32_t{crop.y},
        static_cast<int>(uint32_t{crop.width}), static_cast<int>(uint32_t{crop.height}),
        static_cast<int>(g.sensorSize[0]), static_cast<int>(g.sensorSize[1]), g.fsclOutputSize[0],
        g.fsclOutputSize[1]);
  return status;
}

int CDSControllerQ4::ProcessBESCropCommand(unsigned long channel, const q6isp::wire::sBTRect& crop,
                                           uint32_t output) {
  if (output > 1) return -1;
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  const uint32_t frameW = g.fsclEnable ? g.fsclOutputSize[0] : g.sensorSize[0];
  const uint32_t frameH = g.fsclEnable ? g.fsclOutputSize[1] : g.sensorSize[1];
  const q6isp::wire::sBTRect& original = g.hostCrop[output];
  Print(
      "[%s] CH = 0x%x  BES[%d] CROP -> [%d, %d][%d, %d] within [%d, %d][%d, %d]  original crop = "
      "[%d %d %d %d]\n",
      NameGet(), static_cast<unsigned>(channel), static_cast<int>(output), int32_t{crop.x},
      int32_t{crop.y}, static_cast<int>(uint32_t{crop.width}),
      static_cast<int>(uint32_t{crop.height}), 0, 0, static_cast<int>(frameW),
      static_cast<int>(frameH), int32_t{original.x}, int32_t{original.y},
      static_cast<int>(uint32_t{original.width}), static_cast<int>(uint32_t{original.height}));

  int status = 0;
  if (!SameRect(crop, g.besCrop[output])) {
    uint32_t savedMode = kDefaultStreamingMode;
    if (!info.streaming && info.captureFilter != nullptr) {
      if (info.captureFilter->StreamingModeGet(channel, &savedMode) != 0) {
        savedMode = kDefaultStreamingMode;
      }
      info.captureFilter->StreamingModeSet(channel, 0, true);
    }
    g.besCrop[output] = crop;
    UpdateFDCrop(&info);
    if (!info.pools.outputConfigPending) status = CropRegionSet(&info);
    if (!info.streaming && info.captureFilter != nullptr) {
      info.captureFilter->StreamingModeSet(channel, savedMode, true);
    }
    g.bes1xCrop[output] = crop;
    if (algoControl_ != nullptr) algoControl_->Zoom1xCropSet(channel, &g.bes1xCrop[output], output);
    WindowsCrop(info, channel, kBesCropBit[output], crop);
  }
  if (!info.streaming) {
    status = algoControl_ != nullptr
                 ? algoControl_->ScalerCropSet(channel, &g.besCrop[output], output)
                 : 0;
  }
  return status;
}

int CDSControllerQ4::ProcessYCCCropCommand(unsigned long channel,
                                           const q6isp::wire::sBTRect& crop) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  const q6isp::wire::sBTRect& original = g.hostCrop[2];
  Print("[%s] CH = 0x%x  YCC CROP -> [%d, %d][%d, %d]  original crop = [%d %d %d %d]\n", NameGet(),
        static_cast<unsigned>(channel), int32_t{crop.x}, int32_t{crop.y},
        static_cast<int>(uint32_t{crop.width}), static_cast<int>(uint32_t{crop.height}),
        int32_t{original.x}, int32_t{original.y}, static_cast<int>(uint32_t{original.width}),
        static_cast<int>(uint32_t{original.height}));
  if (!SameRect(crop, g.yccCrop)) {
    g.yccCrop = crop;
    if (!info.streaming) {
      WindowsCrop(info, channel, kYccCropBit, crop);
      if (info.captureFilter != nullptr) {
        info.captureFilter->ProcWindowSizeSet(channel, static_cast<eProcWindow>(kYccWindow),
                                              &g.yccCrop, nullptr);
      }
    }
  }
  if (info.streaming || algoControl_ == nullptr) return 0;
  return algoControl_->ClrProcCropSet(channel, &g.yccCrop);
}

void CDSControllerQ4::ComputeSinglePipelineMaxFESOutputSize(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  // The front end's own limit, not what the channels have asked for so far.
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const uint32_t limitW = configurator != nullptr
                              ? configurator->MaxFESOutputWidthGet(static_cast<uint32_t>(channel))
                              : 0xFFFF;
  const uint32_t limitH = configurator != nullptr ? configurator->MaxFESOutputHeightGet() : 0xFFFF;
  q6isp::SinglePipelineMaxFESOutputSize(info.zoom, limitW, limitH, info.zoom.fsclMaxOutput);
}

int CDSControllerQ4::OptimizeFESSize(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const q6isp::FsclPlan plan = q6isp::OptimizeFESPlan(info.zoom);
  if (!plan.set) return 0;
  int status = ProcessFESSizeCommand(channel, plan.width, plan.height);
  status |= ProcessFESCropCommand(channel, plan.window);
  const unsigned halve = info.zoom.sbsEnable ? 1 : 0;
  q6isp::wire::sBTRect region{};
  region.width = info.zoom.fsclOutputSize[0] >> halve;
  region.height = info.zoom.fsclOutputSize[1] >> halve;
  status |= UpdateLTMParam(channel, region);
  return status;
}

void CDSControllerQ4::ApplyFESAdjustment(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return;
  OptimizeFESSize(channel);
  for (int which = 0; which < 3; ++which) {
    if (!info->zoom.hostCropSet[which]) continue;
    const q6isp::wire::sBTRect crop = q6isp::HostCropInFsclOutput(info->zoom, which);
    if (which < 2) {
      ProcessBESCropCommand(channel, crop, static_cast<uint32_t>(which));
    } else {
      ProcessYCCCropCommand(channel, crop);
    }
  }
}

void CDSControllerQ4::FEStatSWReset(unsigned long channel) {
  sDSCChannelInfoQ4* q4 = ChannelInfoQ4Get(channel);
  if (q4 != nullptr && q4->statStage != nullptr) q4->statStage->Reset(true);
}

void CDSControllerQ4::ImageFlowReset(unsigned long channel) {
  if (imageFlow_ != nullptr) imageFlow_->Reset(channel);
}
