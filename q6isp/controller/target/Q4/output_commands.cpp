// The two-channel layer's output commands: the scaler outputs' configuration after the base
// layer's, the capture output, the YCC and YCC-capture outputs with their pools, the chroma
// sample offset, the output enables and the back end's valid rectangle. While the channel
// streams, an output change re-applies the channel's kept zoom so the new output gets its crop.
#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/q4_rows_stream.h"
#include "q6isp/controller/target/Q4/stream_math.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/buffer/CBufferPoolDynamic.h"

namespace q6isp::controller {
namespace {

/// The YCC output is aligned for compression to these multiples.
constexpr int32_t kCompressionAlignX = 32;
constexpr int32_t kCompressionAlignY = 8;
/// The back end's output of the capture path.
constexpr uint32_t kCaptureOutput = 2;

int BaseLayer(CDSControllerQ4& self, CommandCall& call) {
  return self.CDSControllerBase::ChannelCommand(
      reinterpret_cast<wire::uCIspCmd*>(call.record.data()), call.length(), call.replyLength,
      call.detail, false);
}

uint32_t SequenceWhileStreaming(const sDSCChannelInfo& info) {
  return info.streaming ? info.zoom.zoomUpdateSeq : 0;
}

}  // namespace

int Q4StreamCommands::StreamEnable(CDSControllerQ4& self, unsigned long channel, uint32_t output,
                                   bool on, uint32_t sequence) {
  return self.besProc_ != nullptr ? self.besProc_->OutputStreamEnable(channel, output, on, sequence)
                                  : kDone;
}

void Q4StreamCommands::ZoomReapply(CDSControllerQ4& self, sDSCChannelInfo& info) {
  if (info.multiCamZoomSet == 0) {
    self.ProcessZoomCommand(self.RequestsOf(info).keptZoomCommand, true);
    return;
  }
  // The multi-camera zoom keeps the channel's own entry in its record.
  wire::sCIspCmdMultiCamZoom kept{};
  const size_t count = std::min<size_t>(info.multiCamZoomSet, 1);
  kept.count = static_cast<uint16_t>(count);
  kept.entries[0] = info.multiCamZoomEntry;
  bool recompute[wire::sCIspCmdMultiCamZoom::kMaxEntries] = {};
  for (size_t n = 0; n < count; ++n) recompute[n] = kept.entries[n].channel == info.channel;
  (void)self.ProcessMulitCamZoomCommand(&kept, recompute);
}

int Q4StreamCommands::OutputConfigSet(CDSControllerQ4& self, CommandCall& call) {
  const bool scaler1 = call.id == wire::CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET;
  const uint32_t k = scaler1 ? 2 : 1;
  const uint32_t output = scaler1 ? 1 : 0;
  const auto size = call.Copy<wire::sCIspCmdChSize>();
  const int result = BaseLayer(self, call);
  sDSCChannelInfo& info = *call.info;
  if (CProcWindowService::instance != nullptr) {
    sProcWindowSize sizes[kProcWindowSizeLast]{};
    sizes[k] = {.width = size.width, .height = size.height};
    CProcWindowService::instance->ProcWindowSet(
        static_cast<uint8_t>(call.channel), 0, nullptr, sizes, false, 0, 1u << k, kProcWindowConfig,
        kProcWindowPdeConfig, info.zoom.sbsEnable, info.zoom.sbsShift, true, true);
  }
  if (info.streaming) ZoomReapply(self, info);
  (void)StreamEnable(self, call.channel, output, true, SequenceWhileStreaming(info));
  return result;
}

int Q4StreamCommands::CaptureOutputConfigSet(CDSControllerQ4& self, CommandCall& call) {
  const int result = BaseLayer(self, call);
  sDSCChannelInfo& info = *call.info;
  if (info.streaming) ZoomReapply(self, info);
  (void)StreamEnable(self, call.channel, kCaptureOutput, true, 0);
  return result;
}

int Q4StreamCommands::YccOutputConfigSet(CDSControllerQ4& self, CommandCall& call) {
  using Ycc = wire::sCIspCmdChYccDmaOutConfigSet;
  auto command = Ycc{};
  std::memcpy(&command, call.record.data(), std::min<size_t>(call.length(), sizeof(Ycc)));
  // The compression byte and what follows it count only in a record of the full length.
  const bool full = call.length() == sizeof(Ycc);
  const bool compression = full && command.compression != 0;
  sDSCChannelInfo& info = *call.info;
  sDSCZoomGeometry& zoom = info.zoom;
  const uint32_t stride = command.stride;
  const uint32_t height = command.height;
  self.RequestsOf(info).yccStride = stride;
  zoom.yccCropAlign = compression;
  if (compression) {
    if (zoom.fsclEnable && self.RequestsOf(info).fesAutoAdjust) {
      zoom.yccCrop.x = zoom.yccCrop.x & ~(kCompressionAlignX - 1);
      zoom.yccCrop.y = zoom.yccCrop.y & ~(kCompressionAlignY - 1);
      (void)self.ProcessYCCCropCommand(call.channel, zoom.yccCrop);
    }
    if (zoom.yccCrop.x % kCompressionAlignX != 0 || zoom.yccCrop.y % kCompressionAlignY != 0) {
      self.CommandError(__LINE__,
                        "YCC compression constraint not met! crop = [%d %d %d %d] ch = %d",
                        int32_t{zoom.yccCrop.x}, int32_t{zoom.yccCrop.y},
                        uint32_t{zoom.yccCrop.width}, uint32_t{zoom.yccCrop.height}, call.channel);
    }
  }
  const std::array<vrn::PlaneFormat, 2> planes{{
      {.size = size_t{height} * stride, .alignment = self.outputAlignment[0], .stride = stride},
      {.size = size_t{height / 2} * stride, .alignment = self.outputAlignment[0], .stride = stride},
  }};
  self.ChannelPoolConfigure(info, kYccOutputPoolSlot, planes);
  zoom.yccCropEnable = true;
  (void)self.DeterminePreviewScaler(&info, call.channel);
  if (info.streaming) ZoomReapply(self, info);
  const uint32_t range = command.colorRange;
  int result = self.OutputColorRangeConfig(&info, range, 0);
  self.RequestsOf(info).yccOutputFormat = command.outputFormat;
  info.pools.outputs[0].range = range;
  info.pools.outputs[1].range = range;
  if (full && self.algoControl_ != nullptr) {
    (void)self.algoControl_->ClrProcOutputFormatSet(call.channel, command.outputFormat,
                                                    compression);
    result =
        self.algoControl_->ClrProcOutputEnable(call.channel, true, SequenceWhileStreaming(info));
  }
  return result;
}

int Q4StreamCommands::ChromaSampleOffsetSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChChromaSampleOffsetSet>();
  if (self.besProc_ != nullptr) {
    (void)self.besProc_->ChromaSampleOffsetSet(call.channel, ChromaOutput(command.output),
                                               command.horizontal, command.vertical);
  }
  return kDone;
}

int Q4StreamCommands::YccCaptureOutputConfigSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChYccCaptureDmaOutConfigSet>();
  sDSCChannelInfo& info = *call.info;
  const uint32_t stride = command.stride;
  self.RequestsOf(info).yccCaptureStride = stride;
  const vrn::PlaneFormat plane{.size = size_t{command.height} * stride,
                               .alignment = self.outputAlignment[0],
                               .stride = stride};
  self.ChannelPoolConfigure(info, kYccCapturePoolSlot, std::span(&plane, 1));
  info.zoom.yccCropEnable = true;
  (void)self.OutputColorRangeConfig(&info, command.colorRange, kCaptureOutput);
  return self.algoControl_ != nullptr ? self.algoControl_->ClrProcOutputEnable(
                                            call.channel, true, SequenceWhileStreaming(info))
                                      : kDone;
}

int Q4StreamCommands::OutputEnable(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChOutputEnable>();
  const uint32_t index = command.outputIndex;
  const bool enable = command.enable != 0;
  self.Print("[%s] CH = 0x%x   OutputIndex %d: En=%d\n", self.NameGet(), call.channelWord,
             static_cast<int>(index), static_cast<int>(enable));
  sDSCChannelInfo& info = *call.info;
  sDSCZoomGeometry& zoom = info.zoom;
  const uint32_t sequence = zoom.zoomUpdateSeq;
  bool previous = false;
  switch (index) {
    case 0:
    case 1:
      (void)StreamEnable(self, call.channel, index, enable, sequence);
      previous = zoom.outputEnable[index];
      zoom.outputEnable[index] = enable;
      if (!enable) {
        self.RequestsOf(info).besCropSet[index] = false;
        if (index == 0) zoom.outputEnable[2] = false;
      }
      break;
    case 2:
      if (self.algoControl_ != nullptr) {
        (void)self.algoControl_->ClrProcOutputEnable(call.channel, enable, sequence);
      }
      previous = zoom.yccCropEnable;
      zoom.yccCropEnable = enable;
      if (!enable) {
        self.RequestsOf(info).yccCropSet = false;
        zoom.extraCropEnable = false;
      }
      break;
    default:
      return kDone;
  }
  if (previous && !enable && self.algoControl_ != nullptr) {
    (void)self.algoControl_->WaitOutputStreamChangeReady(call.channel);
  }
  return kDone;
}

int Q4StreamCommands::BesOutputValidRectGet(CDSControllerQ4& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChBESOutputValidRectGet>();
  if (self.algoControl_ == nullptr) return kDone;
  // Algorithm control takes the query by its first word.
  const uint32_t configuration = *base::Load<base::Le<uint32_t>>(std::span(command.config));
  wire::sBTRect valid{};
  (void)self.algoControl_->BESOutputValidRectGet(call.channel, configuration, &valid);
  command.validRect = valid;
  return kDone;
}

}  // namespace q6isp::controller
