// Visual-inertial odometry: the filter's lists, blob and reserve sizes and run-time parameters,
// its output pool, its enable with the graph's bindings and the auxiliary pyramid it reads, the
// input's shape, and the down-scale factor that sets the pyramid's depth. Without the filter
// every command is done with nothing to do.
#include <bit>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/buffer/CBufferPool.h"

namespace q6isp::controller {
namespace {

/// The channel's pool slot of the visual-inertial raw output.
constexpr size_t kVioRawPoolSlot = 24;
constexpr size_t kVioPoolAlignment = 64;
/// Decimation stages of the visual-inertial input and of its run.
constexpr uint16_t kVioInputStage = 21;
constexpr uint16_t kVioRunStage = 22;
/// 1.0 in the factor's 10 fractional bits, and the whole part's mask.
constexpr uint16_t kFactorOne = 0x400;
constexpr uint16_t kFactorWholeMask = 0xFC00;
constexpr uint16_t kFallbackFactor = 2048;
/// The pyramid's levels when face detection shares it.
constexpr uint8_t kFaceDetectionLevels = 4;

constexpr bool SupportedWholePart(uint32_t whole) {
  return whole == 1 || whole == 2 || whole == 4 || whole == 8 || whole == 16;
}

/// A run every `divider` frames of the stage.
void DecimationSet(uint16_t stage, uint32_t channel, uint32_t divider) {
  if (CPipelineDecimationService::instance == nullptr) return;
  int32_t slot = -1;
  int32_t row = -1;
  (void)CPipelineDecimationService::instance->AddOrModifyOneConfig(stage, channel, 1, divider, slot,
                                                                   row);
}

/// The stage's present divider: frames per run; 0 when the service has none.
uint32_t DecimationOf(uint16_t stage) {
  if (CPipelineDecimationService::instance == nullptr) return 0;
  float interval = 0.0f;
  int32_t slot = -1;
  int32_t row = -1;
  (void)CPipelineDecimationService::instance->IsSlotReadyToRun(stage, 0, 1, interval, slot, 1.0f,
                                                               row);
  return base::SaturateCast<uint32_t>(interval);
}

}  // namespace

/// The auxiliary pyramid that the enabled filter reads: its buffers at the front-end scaler's
/// largest output, unless the factor lies in 1.0 to below 2.0, then algorithm control's set-up.
int Q8ChannelCommands::PyramidRequest(CDSControllerQ8& self, sDSCChannelInfo& info,
                                      uint32_t channel) {
  const CDSControllerQ8::VioInput& q4 = self.vioInput[channel];
  int result = kDone;
  CImageFlowQ8* graph = self.GraphQ8();
  if ((q4.scaleFactor & kFactorWholeMask) != kFactorOne && graph != nullptr) {
    result |= graph->RequestAuxsclPYRBuffers(channel, info.zoom.fsclMaxOutput[0],
                                             info.zoom.fsclMaxOutput[1], q4.pyrScale0, q4.pyrLevels,
                                             q4.previewScaler, false);
  }
  if (self.algoControl_ != nullptr) {
    result |= self.algoControl_->AuxSclPyrConfig(channel, q4.pyrEnable, q4.pyrScale0, q4.pyrLevels);
  }
  return result;
}

int Q8ChannelCommands::VioSetConfig(CDSControllerQ8& self, CommandCall& call) {
  using Record = wire::sCIspCmdChVioSetConfig;
  // The row takes a record that ends where the list begins, shorter than the whole record: the
  // two words are read from their places, and the list is what follows them.
  const uint32_t type = *base::Load<base::Le<uint32_t>>(call.record, offsetof(Record, type));
  const uint32_t size = *base::Load<base::Le<uint32_t>>(call.record, offsetof(Record, size));
  // The list lies in the record: its size is bounded by the record's end.
  const size_t room = call.length() - offsetof(Record, data);
  if (size > room) return kFailed;
  if (self.vio == nullptr) return kDone;
  const std::byte* data = call.record.data() + offsetof(Record, data);
  const int result = self.vio->SetConfig(call.channel, type, data, size);
  self.Print("[%s] CH = 0x%zx Set VIO action config: type %d, config %p size %d\n", self.NameGet(),
             size_t{call.channelWord}, static_cast<int>(type), static_cast<const void*>(data),
             static_cast<int>(size));
  return result;
}

int Q8ChannelCommands::VioSetBlobSize(CDSControllerQ8& self, CommandCall& call) {
  const uint32_t size = call.Copy<wire::sCIspCmdChVioSetBlobSize>().size;
  if (self.vio == nullptr) return kDone;
  const int result = self.vio->SetBlobSize(call.channel, size);
  self.Print("[%s] CH = 0x%zx Set VIO blob size: %d\n", self.NameGet(), size_t{call.channelWord},
             static_cast<int>(size));
  return result;
}

int Q8ChannelCommands::VioSetMetaReserve(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChVioSetMetaReserve>();
  if (self.vio == nullptr) return kDone;
  const int result = self.vio->SetReserveSize(call.channel, command.reserve, command.dump);
  self.Print("[%s] CH = 0x%zx Set VIO reserveSize: %d dumpSize: %d\n", self.NameGet(),
             size_t{call.channelWord}, static_cast<int>(command.reserve),
             static_cast<int>(command.dump));
  return result;
}

int Q8ChannelCommands::VioGetOutputSize(CDSControllerQ8& self, CommandCall& call) {
  if (self.vio == nullptr) return kDone;
  const uint32_t size = self.vio->GetOutputSize(call.channel);
  call.As<wire::sCIspCmdChVioGetOutputSize>().size = size;
  self.Print("[%s] CH = 0x%zx Get VIO output size: %d\n", self.NameGet(), size_t{call.channelWord},
             static_cast<int>(size));
  const vrn::PlaneFormat plane{.size = size, .alignment = kVioPoolAlignment, .stride = size};
  self.ChannelPoolConfigure(*call.info, kVioRawPoolSlot, std::span(&plane, 1));
  return kDone;
}

int Q8ChannelCommands::VioSetRunTimeParam(CDSControllerQ8& self, CommandCall& call) {
  const auto& command = call.As<wire::sCIspCmdChVioRunTimeParam>();
  if (self.vio == nullptr) return kDone;
  const int result = self.vio->SetParameters(call.channel, &command);
  self.Print("[%s] CH = 0x%zx Set VIO parameters: frameRate %d thresh %d\n", self.NameGet(),
             size_t{call.channelWord}, static_cast<int>(command.frameRate),
             static_cast<int>(command.thresh));
  const uint32_t divider = command.frameRate != 0 ? uint32_t{command.frameRate} : 1;
  if (DecimationOf(kVioInputStage) > divider) DecimationSet(kVioInputStage, call.channel, divider);
  DecimationSet(kVioRunStage, call.channel, divider);
  return result;
}

int Q8ChannelCommands::VioSetEnable(CDSControllerQ8& self, CommandCall& call) {
  const uint32_t enable = call.Copy<wire::sCIspCmdChVioSetEnable>().enable;
  if (self.vio == nullptr) return kDone;
  const uint32_t channel = call.channel;
  int result = self.vio->SetEnable(channel, enable);
  CImageFlowQ8* graph = self.GraphQ8();
  if (self.algoControl_ != nullptr) (void)self.algoControl_->VIOEnable(channel, enable != 0);
  if (graph != nullptr) {
    if (enable != 0) {
      (void)graph->BindVio(channel);
      (void)graph->BindVFlowOutputVio(channel);
    } else {
      (void)graph->UnbindVio(channel);
      (void)graph->UnbindVFlowOutputVio(channel);
    }
  }
  if (enable != 0) result |= PyramidRequest(self, *call.info, channel);
  self.Print("[%s] CH = 0x%zx set enable: %d\n", self.NameGet(), size_t{call.channelWord},
             static_cast<int>(enable));
  return result;
}

int Q8ChannelCommands::VioInputConfigGet(CDSControllerQ8& self, CommandCall& call) {
  auto& reply = call.As<wire::sCIspCmdChVioInputConfigGet>();
  const CDSControllerQ8::VioInput& q4 = self.vioInput[call.channel];
  sAlgoPyrVioOutputConfig config{};
  const int result = self.algoControl_ != nullptr
                         ? self.algoControl_->PYRVIOOutputConfig(call.channel, &config)
                         : kDone;
  const uint32_t whole = q4.scaleFactor >> 10;
  // The pyramid level: one a halving of the whole part from 4.0 on.
  const uint32_t level = whole >= 4 ? static_cast<uint32_t>(std::bit_width(whole) - 2) : 0;
  uint32_t stride = 0;
  if (CImageFlowQ8* graph = self.GraphQ8(); graph != nullptr) {
    stride = whole == 1 ? graph->PreviewOutputStrideGet(
                              call.channel, static_cast<ePreviewScaler>(q4.previewScaler))
                        : graph->AuxSclPYRYOutputStrideGet(level);
  }
  reply.format = config.format;
  reply.width = config.width;
  reply.height = config.height;
  reply.stride = stride;
  self.Print("[%s] CH = 0x%zx VIO input format %d [%d, %d], stride[%d] %zu rc= %d\n",
             self.NameGet(), size_t{call.channelWord}, static_cast<int>(config.format),
             static_cast<int>(config.width), static_cast<int>(config.height),
             static_cast<int>(level), size_t{stride}, result);
  return result;
}

int Q8ChannelCommands::VioDownScaleFactorSet(CDSControllerQ8& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChVioDownScaleFactorSet>();
  CDSControllerQ8::VioInput& q4 = self.vioInput[call.channel];
  uint16_t factor = command.factor;
  const uint32_t whole = factor >> 10;
  if (!SupportedWholePart(whole)) {
    self.CommandWarning(__LINE__, "unsupported downscale factor=%#x,%d!",
                        static_cast<unsigned>(factor), static_cast<int>(factor));
    factor = kFallbackFactor;
    command.factor = factor;
  }
  q4.scaleFactor = factor;
  const bool fd = command.enableFD != 0;
  if (!q4.pyrEnable) {
    q4.pyrLevels = fd ? kFaceDetectionLevels
                      : static_cast<uint8_t>(std::bit_width(uint32_t{factor} >> 10) - 1);
  }
  if (self.videoFlow != nullptr) self.videoFlow->SetVIODownScaleFactor(factor, call.channel);
  self.Print("[%s] CH = 0x%zx VIO down scaling factor=%#x,%d bEnableFD=%d\n", self.NameGet(),
             size_t{call.channelWord}, static_cast<unsigned>(factor), static_cast<int>(factor),
             static_cast<int>(fd));
  return kDone;
}

}  // namespace q6isp::controller
