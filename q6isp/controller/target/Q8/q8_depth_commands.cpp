// The depth outputs, key points and body detection: depth buffers and their pools, the depth
// engine's calibration and output configuration, and algorithm control's vision-resize crop and
// size of the depth path.
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "vrn/buffer/CBufferPool.h"

namespace q6isp::controller {
namespace {

/// Algorithm control's property of body detection.
constexpr unsigned kBodyDetectionProperty = 0x1401;
/// The channel without body detection.
constexpr uint32_t kNoBodyDetectionChannel = 2;
/// The depth vision-resize path of algorithm control.
constexpr unsigned kDepthResizeId = 0;

/// The pool slot of a depth output: 13 for output 1, 14 for 2, 15 for 3, 17 for 4, 16 for 5,
/// 12 for any other.
constexpr size_t DepthOutputSlot(uint16_t output) {
  switch (output) {
    case 1:
      return 13;
    case 2:
      return 14;
    case 3:
      return 15;
    case 4:
      return 17;
    case 5:
      return 16;
    default:
      return 12;
  }
}

}  // namespace

int Q8ChannelCommands::PDEOutputEnable(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChPDEOutputEnable>();
  const bool preview = command.preview != 0;
  const bool still = command.still != 0;
  if ((preview || still) && self.imageFlow_ != nullptr) self.imageFlow_->AllocatePDEBuffers();
  if (self.algoControl_ != nullptr) (void)self.algoControl_->PDEEnable(call.channel, preview);
  const int result =
      self.chronel_ != nullptr ? self.chronel_->PDEEnable(call.channel, preview, still) : kDone;
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->IsPortraitModeSet(self.multiCamSync != 0 && preview);
  }
  Line(self, call, result, static_cast<int>(preview), static_cast<int>(still));
  return result;
}

int Q8ChannelCommands::PDECropSet(CDSControllerQ8& self, CommandCall& call) {
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  return self.algoControl_ != nullptr
             ? self.algoControl_->VisionResCropSet(call.channel, rect, kDepthResizeId)
             : kDone;
}

int Q8ChannelCommands::PDEOutputSizeSet(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChSizeSet16>();
  return self.algoControl_ != nullptr
             ? self.algoControl_->VisionResSizeSet(call.channel, command.width, command.height,
                                                   kDepthResizeId)
             : kDone;
}

int Q8ChannelCommands::BodyDetectionControl(CDSControllerQ8& self, CommandCall& call) {
  const uint32_t enable = call.Copy<wire::sCIspCmdChValue32>().value;
  if (call.channel == kNoBodyDetectionChannel || self.algoControl_ == nullptr) return kDone;
  // This generation's graph needs no preparation for body detection.
  return self.algoControl_->PropertyWrite(call.channel, kBodyDetectionProperty, enable);
}

int Q8ChannelCommands::KeyPointConfigSet(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChKeyPointConfig>();
  sAlgoKeyPointConfig config{};
  for (size_t n = 0; n < 4; ++n) config.words[n] = command.values[n];
  return self.algoControl_ != nullptr ? self.algoControl_->KeyPointConfigSet(call.channel, &config)
                                      : kDone;
}

int Q8ChannelCommands::KeyPointEnableSet(CDSControllerQ8& self, CommandCall& call) {
  const bool on = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  return self.algoControl_ != nullptr ? self.algoControl_->KeyPointEnableSet(call.channel, on)
                                      : kDone;
}

int Q8ChannelCommands::KeyPointConfigGet(CDSControllerQ8& self, CommandCall& call) {
  sAlgoKeyPointConfig config{};
  const int result = self.algoControl_ != nullptr
                         ? self.algoControl_->KeyPointConfigGet(call.channel, &config)
                         : kDone;
  auto& reply = call.As<wire::sCIspCmdChKeyPointConfig>();
  for (size_t n = 0; n < 4; ++n) reply.values[n] = config.words[n];
  Line(self, call, result, unsigned{config.words[0]}, unsigned{config.words[1]},
       unsigned{config.words[2]}, unsigned{config.words[3]});
  return result;
}

int Q8ChannelCommands::KeyPointEnableGet(CDSControllerQ8& self, CommandCall& call) {
  bool on = false;
  const int result = self.algoControl_ != nullptr
                         ? self.algoControl_->KeyPointEnableGet(call.channel, &on)
                         : kDone;
  call.As<wire::sCIspCmdChValue8>().value = on ? 1 : 0;
  Line(self, call, result, unsigned{on});
  return result;
}

int Q8ChannelCommands::PDECalDataGet(CDSControllerQ8& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChPDECalData>();
  return self.pde_ != nullptr ? self.pde_->CalDataGet(call.channel, command.data) : kDone;
}

int Q8ChannelCommands::PDEOutputConfig(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChPDEOutputConfig>();
  const uint32_t stride = command.stride;
  const vrn::PlaneFormat plane{.size = size_t{stride} * command.height,
                               .alignment = self.outputAlignment[0],
                               .stride = stride};
  self.ChannelPoolConfigure(*call.info, DepthOutputSlot(command.output), std::span(&plane, 1));
  const CPDEProc::sOutputConfig config{.output = command.output,
                                       .width = command.width,
                                       .height = command.height,
                                       .reserved = 0,
                                       .format = command.format};
  return self.pde_ != nullptr ? self.pde_->OutputConfig(call.channel, &config) : kDone;
}

int Q8ChannelCommands::PDECalDataSet(CDSControllerQ8& self, CommandCall& call) {
  const auto& command = call.As<wire::sCIspCmdChPDECalData>();
  return self.pde_ != nullptr ? self.pde_->CalDataSet(call.channel, command.data) : kDone;
}

}  // namespace q6isp::controller
