// Face identification and attention: the AE filter runs the identification, the face-detection
// and attention network filters (when the graph made them) take its mode and retries as
// properties. A start with a frame rate first moves the channel's exposure limits to it.
#include <algorithm>
#include <cstring>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

namespace q6isp::controller {
namespace {

/// Network-filter properties: the face-detection mode and stop, the attention mode, retries,
/// stop and enable.
constexpr unsigned kFdNetMode = 0x180C;
constexpr unsigned kFdNetStop = 0x180D;
constexpr unsigned kAttnMode = 0x190C;
constexpr unsigned kAttnRetry = 0x190A;
constexpr unsigned kAttnStop = 0x190D;
constexpr unsigned kAttnEnable = 0x1909;
/// Properties of channel 3's own table: the identification feature and the detection attribute.
constexpr unsigned long kArgsChannel = 3;
constexpr unsigned kQvnFeatureProperty = 0x1703;
constexpr unsigned kFdAttributeProperty = 0x1902;

constexpr const char* ModeName(uint8_t mode) {
  switch (mode) {
    case 0:
      return "AUTHENTICATION";
    case 1:
      return "ENROLLMENT";
    case 2:
      return "ATTENTION";
    case 3:
      return "AUTH_W_COACHING_3DOD";
    default:
      return "INVALID";
  }
}

void NetworkWrite(CInertVisionFilter* filter, unsigned long channel, unsigned id, uint32_t value) {
  if (filter != nullptr) (void)filter->PropertyWrite(channel, id, value);
}

/// The start's frame rate: AE limits and the capture's initial rate, then the pipeline follows.
void QVNFrameRateApply(CDSControllerQ8& self, sDSCChannelInfo& info, uint32_t channel,
                       uint32_t frameRate) {
  if (frameRate == 0 || info.config.sensorConfig == CDSControllerBase::kNoConfiguration) return;
  int result = self.AEMinMaxFrameRateSet(&info, frameRate, false);
  result |= self.AEMinMaxFrameRateSet(&info, frameRate, true);
  result |= info.captureFilter != nullptr ? info.captureFilter->InitFrameRateSet(channel, frameRate)
                                          : kFailed;
  if (result != 0) return;
  info.config.frameRate = frameRate;
  (void)self.SlaveCameraFrameSkippingControl(&info);
  (void)self.PipelineFrequencyRequest(&info);
}

}  // namespace

int Q8ChannelCommands::QVNStart(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChQVNStart>();
  sDSCChannelInfo& info = *call.info;
  const uint32_t channel = call.channel;
  QVNFrameRateApply(self, info, channel, command.frameRate);
  int result = kFailed;
  if (command.mode <= wire::sCIspCmdChQVNStart::kMaxMode) {
    auto* ae = static_cast<CAEBase*>(info.aeFilter);
    result = ae != nullptr ? ae->QVNStart(channel, command.mode, command.frameRate, command.retry,
                                          command.session)
                           : kDone;
  }
  NetworkWrite(self.fdNet, channel, kFdNetMode, command.mode);
  NetworkWrite(self.attnNet, channel, kAttnMode, command.mode);
  NetworkWrite(self.attnNet, channel, kAttnRetry, command.retry);
  self.Print("[%s] CH = 0x%zx  QVN (%s), fps %.3f, sessionID %u, reTry %u %s\n", self.NameGet(),
             size_t{call.channelWord}, ModeName(command.mode),
             static_cast<double>(command.frameRate) / 256.0, uint32_t{command.session},
             uint32_t{command.retry}, FailedText(result));
  return result;
}

int Q8ChannelCommands::QVNStop(CDSControllerQ8& self, CommandCall& call) {
  auto* ae = static_cast<CAEBase*>(call.info->aeFilter);
  const int result = ae != nullptr ? ae->QVNStop(call.channel) : kDone;
  NetworkWrite(self.fdNet, call.channel, kFdNetStop, 0);
  NetworkWrite(self.attnNet, call.channel, kAttnStop, 0);
  self.Print("[%s] CH = 0x%zx QVNStop\n", self.NameGet(), size_t{call.channelWord});
  return result;
}

int Q8ChannelCommands::QVNAlgoArgsSet(CDSControllerQ8& self, CommandCall& call) {
  const uint16_t feature = call.Copy<wire::sCIspCmdChValue16>().value;
  self.Print("[%s] CH = 0x%x  QVN ARGS set feature %d\n", self.NameGet(), call.channelWord,
             static_cast<int>(feature));
  return self.PropertyWrite(kArgsChannel, kQvnFeatureProperty, feature);
}

int Q8ChannelCommands::FDAlgoArgsSet(CDSControllerQ8& self, CommandCall& call) {
  const uint16_t attribute = call.Copy<wire::sCIspCmdChValue16>().value;
  self.Print("[%s] CH = 0x%x FD ARGS set attr %d\n", self.NameGet(), call.channelWord,
             static_cast<int>(attribute));
  return self.PropertyWrite(kArgsChannel, kFdAttributeProperty, attribute);
}

int Q8ChannelCommands::AttnEnable(CDSControllerQ8& self, CommandCall& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChAttnEnable>().enable;
  if (self.attnNet == nullptr) {
    self.Print("[%s] CH = 0x%x Attn not avaiable \n", self.NameGet(), call.channelWord);
    return kDone;
  }
  (void)self.attnNet->PropertyWrite(call.channel, kAttnEnable, enable);
  self.Print("[%s] CH = 0x%x Attn Enable %d\n", self.NameGet(), call.channelWord,
             static_cast<int>(enable));
  return kDone;
}

int Q8ChannelCommands::AttnOnlineCustom(CDSControllerQ8& self, CommandCall& call) {
  using Custom = wire::sCIspCmdChAttnOnlineCustom;
  auto record = Custom{};
  std::memcpy(&record, call.record.data(), std::min(call.length(), uint32_t{sizeof(Custom)}));
  const uint32_t enable = record.enable;
  const uint32_t length = record.length;
  self.Print("[%s] CH = 0x%x FD/MT Online Custom. Enable %d L %d\n", self.NameGet(),
             call.channelWord, static_cast<int>(enable), static_cast<int>(length));
  if (enable == 0 || call.length() < sizeof(Custom)) return kDone;
  const Custom::Custom& custom = record.custom;
  self.Print(" \t version %d attenThreshScale %.1f irDistScale %.1f irDistOffset %.1f \n",
             static_cast<int>(custom.version), static_cast<double>(custom.attenThreshScale),
             static_cast<double>(custom.irDistScale), static_cast<double>(custom.irDistOffset));
  return kDone;
}

}  // namespace q6isp::controller
