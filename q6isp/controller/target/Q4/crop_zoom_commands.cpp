// The two-channel layer's crop and zoom commands: the host's back-end, YCC, extra and front-end
// crops and sizes, the scaler crop that the statistics follow, the channel zoom and its queries,
// the camera-control region and the secondary scaler's source. Requests are stored in the
// channel record first; the crop and zoom operations of the layer then apply them.
#include <cstring>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/q4_rows_stream.h"
#include "q6isp/controller/target/Q4/stream_math.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/os/environment.h"

namespace q6isp::controller {
namespace {

/// The back-end scaler's property of the centred field of view.
constexpr unsigned kCfovProperty = 0x808;
/// The statistics component that the scaler crop's window feeds.
constexpr auto kCropStatComponent = static_cast<eCFEStatComponent>(7);
/// Frame rates (8.8) from which the focus filter's visible rectangle is not waited for.
constexpr uint32_t kPdafWaitBelowFrameRate = 119 << 8;
/// Board identifiers whose default session pairs channels 0 and 4.
constexpr uint32_t kFrontPairBoard = 175;
// One bit a channel, as in sessionMask: 0x11 is bits 0 and 4, and 0x03 below is bits 0 and 1.
constexpr uint32_t kFrontPairMask = 0x11;
constexpr uint32_t kRearPairMask = 0x03;
/// The capture filter's processing window of the extra crop.
constexpr auto kExtraCropWindow = static_cast<eProcWindow>(6);

// Without an environment the result is 0, which differs from kFrontPairBoard, so
// CameraControlROISet then falls back to kRearPairMask.
uint32_t BoardId() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

// Only the field types grow to 32 bits; the normalised numbers are not scaled to pixels.
wire::sBTRect Widened(const wire::sCIspRectNormalized& rect) {
  return {.x = int32_t{rect.x},
          .y = int32_t{rect.y},
          .width = uint32_t{rect.width},
          .height = uint32_t{rect.height}};
}

/// A back-end or YCC crop request against the FES output: logged when it leaves it; true when
/// the FES adjustment takes the crop up.
bool CropRequestTakenByFes(CDSControllerQ4& self, CommandCall& call, const wire::sBTRect& rect,
                           const char* message, int index) {
  // The caller must have stored its request in the channel record first: the adjustment started
  // below receives only the channel, not the rectangle.
  sDSCChannelInfo& info = *call.info;
  const sDSCStreamRequests& requests = self.RequestsOf(info);
  if (!info.zoom.fsclEnable) return false;
  // The sum is unsigned and 64 bits wide, so x plus width cannot wrap at 32 bits. A negative x
  // still works while the width outweighs it: x -10 with width 100 gives 90, but with width 5 it
  // gives a huge number that counts as outside. An edge equal to the FES size passes.
  const uint64_t right = int64_t{rect.x} + uint64_t{rect.width};
  const uint64_t bottom = int64_t{rect.y} + uint64_t{rect.height};
  if (right > requests.fesSizeRequest[0] || bottom > requests.fesSizeRequest[1]) {
    // The message of an indexed crop begins with one more %d, so the index argument and the
    // caller's format string must change together; -1 stands for a message without it.
    if (index >= 0) {
      self.CommandError(__LINE__, message, index, int32_t{rect.x}, int32_t{rect.y},
                        uint32_t{rect.width}, uint32_t{rect.height}, requests.fesSizeRequest[0],
                        requests.fesSizeRequest[1], call.channel);
    } else {
      self.CommandError(__LINE__, message, int32_t{rect.x}, int32_t{rect.y}, uint32_t{rect.width},
                        uint32_t{rect.height}, requests.fesSizeRequest[0],
                        requests.fesSizeRequest[1], call.channel);
    }
  }
  // A crop that leaves the FES output is logged but not refused. False here sends the caller on to
  // apply the crop itself, true means the adjustment has already run.
  if (!requests.fesAutoAdjust) return false;
  self.ApplyFESAdjustment(call.channel);
  return true;
}

}  // namespace

int Q4StreamCommands::CropSet(CDSControllerQ4& self, CommandCall& call) {
  // Whatever other command is routed here counts as output 1.
  const size_t i = call.id == wire::CISP_CMD_CH_CROP_SET ? 0 : 1;
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  sDSCStreamRequests& requests = self.RequestsOf(*call.info);
  // Stored before the check, because the FES adjustment may take over and the rectangle is not
  // passed to it.
  requests.besCropRequest[i] = rect;
  requests.besCropSet[i] = true;
  if (CropRequestTakenByFes(self, call, rect,
                            "Invalid BES[%d] crop [%d %d %d %d]  FES output [%d %d] ch = %d!",
                            static_cast<int>(i))) {
    return kDone;
  }
  (void)self.ProcessBESCropCommand(call.channel, rect, static_cast<uint32_t>(i));
  // The host gets kDone even when the crop operation reports otherwise, as its result is discarded
  // above.
  return kDone;
}

int Q4StreamCommands::YccCropSet(CDSControllerQ4& self, CommandCall& call) {
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  sDSCStreamRequests& requests = self.RequestsOf(*call.info);
  // Same order as in CropSet: request first, then the FES check, then the direct crop when the
  // adjustment does not take it.
  requests.yccCropRequest = rect;
  requests.yccCropSet = true;
  if (CropRequestTakenByFes(self, call, rect,
                            "Invalid YCC crop [%d %d %d %d]  FES output [%d %d] ch = %d!", -1)) {
    return kDone;
  }
  (void)self.ProcessYCCCropCommand(call.channel, rect);
  return kDone;
}

int Q4StreamCommands::ScalerCropSet(CDSControllerQ4& self, CommandCall& call) {
  const size_t i = call.id == wire::CISP_CMD_CH_SCALER_CROP_SET ? 0 : 1;
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  sDSCChannelInfo& info = *call.info;
  sDSCZoomGeometry& zoom = info.zoom;
  // An unchanged rectangle ends here, so neither the output crop nor the statistics windows are
  // programmed again.
  if (std::memcmp(&rect, &zoom.besCrop[i], sizeof(rect)) == 0) return kDone;
  // This writes the geometry in use, where CropSet writes a request. It must come before
  // OutputCropSet, which receives only the record.
  zoom.besCrop[i] = rect;
  int result = self.OutputCropSet(&info);
  // Statistics move only with the output they follow. PreviewScalerSet also admits source 2, which
  // matches neither index, so a crop then leaves the statistics as they are.
  if (static_cast<size_t>(zoom.statSource) != i) return result;
  sDSCChannelInfoQ4& q4 = *self.ChannelInfoQ4Get(call.channel);
  CFEStat* stat = q4.statStage;
  if (stat == nullptr) return result;
  // The crop is given in scaler output coordinates; the front-end crop and output size serve to
  // bring it back to the scaler's input, where the statistics stage needs it.
  const wire::sBTRect window = FesInputRect(rect, zoom.fesCrop, zoom.fsclOutputSize[0],
                                            zoom.fsclOutputSize[1], zoom.sbsShift);
  const wire::sBTRect& size = info.pools.outputs[i].window;
  (void)stat->CropScaleWindowSet(static_cast<unsigned short>(size.width),
                                 static_cast<unsigned short>(size.height), &window, true);
  // The grid is derived from the same window that was just set, so window, tile intervals and
  // component region must be updated together.
  const StatGrid grid = StatisticsGrid(window, {.marginLeft = q4.statMarginLeft,
                                                .marginTop = q4.statMarginTop,
                                                .spanH = q4.statSpanH,
                                                .spanV = q4.statSpanV,
                                                .blockH = q4.statBlockH,
                                                .blockV = q4.statBlockV});
  (void)stat->TileIntervalSet(grid.tilesH, grid.tilesV, true);
  // From here the host receives the region call's result, no longer that of OutputCropSet.
  return stat->ComponentRegionSet(kCropStatComponent, &grid.region, true);
}

int Q4StreamCommands::PreviewScalerSet(CDSControllerQ4& self, CommandCall& call) {
  const uint8_t output = call.Copy<wire::sCIspCmdChValue8>().value;
  // Checked before the record changes, so a refused value leaves the previous source in force.
  if (output > 2) return kFailed;
  call.info->zoom.statSource = static_cast<StatSource>(output);
  // FollowedCrop sees only the zoom record, so the new source has to be stored first. The mapping
  // call after it likewise works from the record.
  call.info->windows.statViewRect = FollowedCrop(call.info->zoom);
  return self.FDRecMappingReionSet(call.info);
}

int Q4StreamCommands::MaxZoomFactorGet(CDSControllerQ4& self, CommandCall& call) {
  sMaxZoomFactor limits{};
  self.ComputeMaxZoomFactor(call.channel, &limits);
  auto& reply = call.As<wire::sCIspCmdChZoomFactorsGet>();
  reply.zoom0 = limits.total;
  // The second factor is fixed at 1x; only the first comes from the computed limits.
  reply.zoom1 = kZoom1x;
  Line(self, call, kDone, static_cast<int>(limits.total), static_cast<int>(kZoom1x));
  return kDone;
}

int Q4StreamCommands::ZoomFactorSet(CDSControllerQ4& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChZoomFactorSet>();
  sDSCChannelInfo& info = *call.info;
  // Factors below 1x are raised to 1x. The result is written back into the command, so the copy
  // kept further down holds the raised value too.
  const uint16_t z = std::max<uint16_t>(command.zoomFactor, kZoom1x);
  command.zoomFactor = z;
  if (info.config.rawReprocessMode == 2) info.zoom.zoomFlagB = false;
  // Asks for a recompute only while the channel is not streaming.
  const bool recompute = !info.streaming;
  // With cascaded outputs the zoom goes through the multi-camera path as a single entry, the same
  // factor for all three outputs. This path returns before keptZoomCommand is updated.
  if (info.zoom.cascadeOutputs) {
    wire::sCIspCmdMultiCamZoom multi{};
    multi.count = 1;
    multi.entries[0] = {
        .channel = static_cast<uint16_t>(call.channel), .zoomMain = z, .zoomAux = z, .zoomYcc = z};
    // Runs parallel to multi.entries, one flag for the one entry.
    bool flags[1] = {recompute};
    (void)self.ProcessMulitCamZoomCommand(&multi, flags);
    return kDone;
  }
  const wire::sCIspCmdChZoomFactorSet kept = command;
  // A command with the master bit speaks for the pair, so channels 0 and 1 both keep it, whichever
  // channel was named. The zoom itself is still processed once.
  if (wire::sCIspControllerCmdHdrCh::kMaster.in(call.channelWord)) {
    for (size_t pair : {0u, 1u}) {
      sDSCChannelInfo* member = self.ChannelInfoGet(pair);
      if (member != nullptr) self.RequestsOf(*member).keptZoomCommand = kept;
    }
  } else {
    self.RequestsOf(info).keptZoomCommand = kept;
  }
  self.ProcessZoomCommand(kept, recompute);
  return kDone;
}

int Q4StreamCommands::CurrentZoomFactorGet(CDSControllerQ4&, CommandCall& call) {
  const sDSCChannelInfo& info = *call.info;
  const sDSCZoomGeometry& zoom = info.zoom;
  // The factors are worked out from the crops in use against their 1x crops, so they can differ
  // from the last factor the host asked for.
  const PresentZoom present = CurrentZoom(zoom.fes1xCrop, zoom.fesCrop, zoom.bes1xCrop,
                                          zoom.besCrop, info.pools.localRawPool == 1);
  auto& reply = call.As<wire::sCIspCmdChZoomFactorsGet>();
  reply.zoom0 = present.output0;
  reply.zoom1 = present.output1;
  return kDone;
}

int Q4StreamCommands::CfovEnable(CDSControllerQ4& self, CommandCall& call) {
  const bool enable = call.Copy<wire::sCIspCmdChValue16>().value != 0;
  // The filter gets the whole channel word, master bit included. Without a back-end filter the
  // command still succeeds, and the request below is recorded whatever the filter answered.
  const int result = self.besProc_ != nullptr
                         ? self.besProc_->PropertyWrite(call.channelWord, kCfovProperty, enable)
                         : kDone;
  self.RequestsOf(*call.info).cfovEnable = enable;
  return result;
}

int Q4StreamCommands::MaxSyncZoomFactorGet(CDSControllerQ4& self, CommandCall& call) {
  sMaxZoomFactor a{};
  sMaxZoomFactor b{};
  self.ComputeMaxZoomFactor(0, &a);
  self.ComputeMaxZoomFactor(1, &b);
  // teleRatio has 10 fraction bits, so 1024 is a ratio of one. With a ratio of 2048 and a limit of
  // 3000 on channel 1, the product 6144000 shifted by 10 gives 6000; if channel 0 allows 5000, the
  // reply is 6000.
  const uint16_t synced =
      static_cast<uint16_t>((uint32_t{call.info->zoom.teleRatio} * b.total) >> 10);
  auto& reply = call.As<wire::sCIspCmdChZoomFactorsGet>();
  reply.zoom0 = std::max<uint16_t>(a.total, synced);
  reply.zoom1 = kZoom1x;
  Line(self, call, kDone, static_cast<int>(reply.zoom0), static_cast<int>(kZoom1x));
  return kDone;
}

int Q4StreamCommands::SwitchoverZoomFactorGet(CDSControllerQ4&, CommandCall& call) {
  // The row's channel record is the command's channel c.
  const sDSCZoomGeometry& zoom = call.info->zoom;
  // Only the first factor is written; zoom1 of the reply is left untouched.
  call.As<wire::sCIspCmdChZoomFactorsGet>().zoom0 =
      SwitchoverRatio(BoardId(), call.channel, zoom.teleRatio, zoom.secondRatio);
  return kDone;
}

int Q4StreamCommands::CameraControlROISet(CDSControllerQ4& self, CommandCall& call) {
  const wire::sCIspRectNormalized rect = call.Copy<wire::sCIspCmdChCameraControlROISet>().rect;
  const int valid = self.WindowParamsValidate(rect);
  // A region that fails validation reaches no filter; the detail word tells the host that nothing
  // was applied.
  if (valid != 0) {
    *call.detail = kDetailNotApplied;
    return valid;
  }
  const uint32_t channel = call.channel;
  const bool master = wire::sCIspControllerCmdHdrCh::kMaster.in(call.channelWord);
  // Decided once for the command's own channel and then used for each target of the group.
  const bool pdafOn = self.pdaf_ != nullptr && self.pdaf_->isEnabled(channel);
  // A group is served for the master bit, or when camera sync and multiBitEnable are both on, and
  // only from channels 0, 1 and 4. Otherwise the region stays on its own channel, unmapped.
  const bool grouped = (master || (self.multiCamSync != 0 && self.multiBitEnable)) &&
                       (channel == 0 || channel == 1 || channel == 4);
  const auto serve = [&](uint32_t target, const wire::sCIspRectNormalized& mapped) {
    sDSCChannelInfo* info = self.ChannelInfoGet(target);
    CICBase* capture = info != nullptr ? info->captureFilter : nullptr;
    const int served =
        capture != nullptr ? capture->CameraControlROISet(target, Widened(mapped)) : kFailed;
    // The last argument asks for a wait at low frame rates. The limit is 119 * 256 = 30464 in 8.8:
    // 30 frames a second (7680) waits, 120 (30720) does not. The capture filter's result has no
    // bearing on this call.
    if (pdafOn) {
      (void)self.pdaf_->setVisibleRect(target, mapped,
                                       info->config.frameRate < kPdafWaitBelowFrameRate);
    }
    return served;
  };
  if (!grouped) return serve(channel, rect);
  const uint8_t group = self.cameraGroup[channel];
  // The range check keeps a channel without a group, marked kNoGroup, from indexing sessionMask.
  // Its mask becomes 0, as does that of an empty session, and the board's default pair is used
  // instead.
  uint32_t mask = group < CDSControllerBase::kMaxSessions ? self.sessionMask[group] : 0;
  if (mask == 0) mask = BoardId() == kFrontPairBoard ? kFrontPairMask : kRearPairMask;
  // Stays kDone if the mask selects no existing channel; otherwise the last channel served decides
  // the result.
  int result = kDone;
  for (uint32_t target = 0; target < self.ChannelCountGet(); ++target) {
    if ((mask & (1u << target)) == 0) continue;
    wire::sCIspRectNormalized mapped{};
    // The rectangle is relative to the reference camera, so each target needs its own mapping
    // before it is served. With mask 0x11, channels 0 and 4 are mapped and served and the others
    // skipped.
    self.MapRefCamNormalizedRect2TargetCam(target, rect, &mapped);
    result = serve(target, mapped);
  }
  return result;
}

int Q4StreamCommands::SecondaryScalerSourceSet(CDSControllerQ4& self, CommandCall& call) {
  sDSCZoomGeometry& zoom = call.info->zoom;
  // Only the value 1 turns the cascade on; other values turn it off. ZoomFactorSet reads this flag
  // to choose its path, so the record, the algorithm control and the window service must agree.
  zoom.cascadeOutputs = call.Copy<wire::sCIspCmdChValue32>().value == 1;
  if (self.algoControl_ != nullptr) {
    (void)self.algoControl_->AuxSclCascadeEnable(call.channel, zoom.cascadeOutputs);
  }
  if (CProcWindowService::instance != nullptr) {
    CProcWindowService::instance->AuxSclCascadeEn(static_cast<uint8_t>(call.channel),
                                                  zoom.cascadeOutputs);
  }
  return kDone;
}

int Q4StreamCommands::FesCropSet(CDSControllerQ4& self, CommandCall& call) {
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  self.RequestsOf(*call.info).fesCropRequest = rect;
  // Runs between storing the request and applying the crop. It takes only the channel, so whatever
  // it needs of the request must already be in the record.
  self.ComputeSinglePipelineMaxFESOutputSize(call.channel);
  return self.ProcessFESCropCommand(call.channel, rect);
}

int Q4StreamCommands::FesOutputSizeSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChSize>();
  sDSCStreamRequests& requests = self.RequestsOf(*call.info);
  // These sizes are also the bounds that CropRequestTakenByFes holds later back-end and YCC crops
  // against.
  requests.fesSizeRequest[0] = static_cast<uint16_t>(command.width);
  requests.fesSizeRequest[1] = static_cast<uint16_t>(command.height);
  self.ComputeSinglePipelineMaxFESOutputSize(call.channel);
  return self.ProcessFESSizeCommand(call.channel, command.width, command.height);
}

int Q4StreamCommands::FesCropSizeGet(CDSControllerQ4&, CommandCall& call) {
  const sDSCZoomGeometry& zoom = call.info->zoom;
  auto& reply = call.As<wire::sCIspCmdChFESCropSizeGet>();
  // Answers with the geometry in use, not with the stored fesCropRequest and fesSizeRequest.
  reply.fesCrop = zoom.fesCrop;
  reply.outputWidth = zoom.fsclOutputSize[0];
  reply.outputHeight = zoom.fsclOutputSize[1];
  return kDone;
}

int Q4StreamCommands::FesAutoAdjustEnable(CDSControllerQ4& self, CommandCall& call) {
  // Only the flag changes here; crops already requested are not refitted until a later crop
  // command reads it.
  self.RequestsOf(*call.info).fesAutoAdjust = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  return kDone;
}

int Q4StreamCommands::ExtraCropSet(CDSControllerQ4& self, CommandCall& call) {
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  sDSCChannelInfo& info = *call.info;
  sDSCZoomGeometry& zoom = info.zoom;
  zoom.extraCropEnable = true;
  zoom.extraCrop = rect;
  CICBase* capture = info.captureFilter;
  const int result = capture != nullptr ? capture->ProcWindowSizeSet(call.channel, kExtraCropWindow,
                                                                     &rect, nullptr)
                                        : kDone;
  // The window service is updated from here only before streaming starts; on a running channel
  // only the capture filter gets the window directly.
  if (!info.streaming && CProcWindowService::instance != nullptr) {
    sProcWindowRect crops[kProcWindowCropLast]{};
    // The other entries stay zero, and the mask 1u << PW_CROP_7 in the call names this entry
    // alone, so both must use the same index.
    crops[PW_CROP_7] = {.x = rect.x, .y = rect.y, .width = rect.width, .height = rect.height};
    CProcWindowService::instance->ProcWindowSet(
        static_cast<uint8_t>(call.channel), 0, crops, nullptr, false, 1u << PW_CROP_7, 0,
        kProcWindowConfig, kProcWindowPdeConfig, zoom.sbsEnable, zoom.sbsShift, true, true);
  }
  // Comes last so that the adjustment finds the new extra crop in the record. It needs the same
  // two switches as CropRequestTakenByFes, and the host still gets the capture filter's result.
  if (zoom.fsclEnable && self.RequestsOf(info).fesAutoAdjust) self.ApplyFESAdjustment(call.channel);
  return result;
}

}  // namespace q6isp::controller
