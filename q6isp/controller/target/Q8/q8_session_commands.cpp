// The current generation's session and exposure commands: the old multi-camera enable, which
// groups the active channels by hand when no session was created; the main-slave exposure ratio;
// the HR enable; the AI camera's log-only commands and output size; and the local tone-mapping
// filter's update switches.
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/exposure_ratio.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"

namespace q6isp::controller {
namespace {

/// Capture properties: the HR enable and the main-slave exposure ratio (8.8).
constexpr unsigned kHREnableProperty = 0x0572;
constexpr unsigned kMasterSlaveRatioProperty = 0x0534;
/// The AE filter's property of the same ratio.
constexpr unsigned kAERatioProperty = 0x010F;
/// Algorithm control's property of the static colour table.
constexpr unsigned kStaticClutProperty = 0x1404;
/// The AI camera's output: metadata bytes and output bytes.
constexpr uint32_t kAiCamMetaSize = 4096;
constexpr uint32_t kAiCamOutputSize = 512000;
constexpr int kWaitForever = -1;

CLTM* LtmOf(const sDSCChannelInfo& info) { return static_cast<CLTM*>(info.ltmFilter); }

/// The group bytes of a first enable: channels 0, 1 and 4 with the enabling channel's pair.
void GroupsForFirstEnable(CDSControllerQ8& self, uint32_t channel) {
  for (uint8_t& group : self.cameraGroup) group = CDSControllerBase::kNoGroup;
  const bool frontPair = channel == 2 || channel == 3;
  const uint8_t rear = frontPair ? 1 : 0;
  const uint8_t front = frontPair ? 0 : 1;
  self.cameraGroup[0] = self.cameraGroup[1] = self.cameraGroup[4] = rear;
  self.cameraGroup[2] = self.cameraGroup[3] = front;
}

}  // namespace

int Q8ChannelCommands::MultiCamEnable(CDSControllerQ8& self, CommandCall& call) {
  if (self.multiCamEnabled != 0) {
    self.CommandWarning(__LINE__, "MultiCamSession Active, ignore old API, Cnt %d activeChMask %x",
                        static_cast<int>(self.multiCamCount), self.multiCamMask);
    return kDone;
  }
  const bool enable = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  const uint32_t channel = call.channel;
  const uint32_t bit = 1u << channel;
  call.info->setUp = enable;
  if (!enable) {
    if ((self.multiCamMask & bit) != 0) {
      self.multiCamMask &= ~bit;
      --self.multiCamCount;
    }
    return kDone;
  }
  if ((self.multiCamMask & bit) != 0) return kDone;
  if (self.multiCamCount == 0) {
    GroupsForFirstEnable(self, channel);
    self.multiCamCount = 1;
    self.multiCamMask |= bit;
    return kDone;
  }
  ++self.multiCamCount;
  self.multiCamMask |= bit;
  if (self.multiCamCount < 2) return kDone;
  for (uint32_t n = 0; n < CDSControllerBase::kMaxChannels; ++n) {
    const uint8_t group = self.cameraGroup[n];
    if ((self.multiCamMask & (1u << n)) != 0 && group < CDSControllerBase::kMaxSessions) {
      self.sessionMask[group] |= 1u << n;
    }
  }
  sDSCChannelInfo& info = *call.info;
  int result = kDone;
  constexpr size_t kSessionWords = 2;
  if (info.aeFilter != nullptr) {
    result = static_cast<CAEBase*>(info.aeFilter)
                 ->MultiCamSessionSet(channel, kSessionWords, self.cameraGroup);
  }
  if (info.awbFilter != nullptr) {
    result = static_cast<CAWBBase*>(info.awbFilter)
                 ->MultiCamSessionSet(channel, kSessionWords, self.cameraGroup);
  }
  return result;
}

int Q8ChannelCommands::AEMasterSlaveRatioSet(CDSControllerQ8& self, CommandCall& call) {
  const float requested = static_cast<float>(call.Copy<wire::sCIspCmdChValue32>().value) / 256.0f;
  float applied = requested;
  sDSCChannelInfo& info = *call.info;
  // The module's own ratio, when its hardware description names one; this generation's names
  // none, so the requested ratio stands.
  applied = AppliedExposureRatio(requested, 0.0f);
  const uint32_t fixed = base::SaturateCast<uint32_t>(applied * 256.0f + 0.5f);
  if (info.captureFilter != nullptr) {
    (void)info.captureFilter->PropertyWrite(call.channel, kMasterSlaveRatioProperty, fixed);
  }
  const int result =
      info.aeFilter != nullptr
          ? info.aeFilter->PropertyWrite(call.channel, kAERatioProperty, fixed, kWaitForever)
          : kDone;
  if (self.algoControl_ != nullptr)
    (void)self.algoControl_->AEMasterSlaveRatioSet(call.channel, fixed);
  if (self.fod_ != nullptr) self.fod_->SetSyncExposureRatio(applied);
  Line(self, call, result, static_cast<double>(requested), static_cast<double>(applied));
  return result;
}

int Q8ChannelCommands::HREnable(CDSControllerQ8& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChHREnable>();
  const uint32_t channel = call.channel;
  const uint32_t useCase = command.useCase;
  const uint32_t enable = command.enable;
  sDSCChannelInfo& info = *call.info;
  int result = kDone;
  if (channel != 2 && channel != 3 && useCase == 0 && info.captureFilter != nullptr) {
    result |= info.captureFilter->PropertyWrite(channel, kHREnableProperty, enable);
  }
  self.hrEnable[channel] = enable != 0;
  if (self.algoControl_ != nullptr) result |= self.algoControl_->HREnable(channel, enable != 0);
  Line(self, call, result, enable, static_cast<int>(useCase));
  return result;
}

int Q8ChannelCommands::AiCamLog(CDSControllerQ8& self, CommandCall& call) {
  const size_t word = call.channelWord;
  switch (call.id) {
    case wire::CISP_CMD_CH_AICAM_ENABLE:
      self.Print("[%s] CH = 0x%zx Set AiCam Enable\n", self.NameGet(), word);
      break;
    case wire::CISP_CMD_CH_AICAM_DISABLE:
      self.Print("[%s] CH = 0x%zx Set AiCam Disable\n", self.NameGet(), word);
      break;
    case wire::CISP_CMD_CH_AICAM_START:
      self.Print("[%s] CH = 0x%zx Set AiCam Start\n", self.NameGet(), word);
      break;
    default:
      self.Print("[%s] CH = 0x%zx Set AiCam Stop\n", self.NameGet(), word);
      break;
  }
  return kDone;
}

int Q8ChannelCommands::AiCamOutputSizeGet(CDSControllerQ8& self, CommandCall& call) {
  auto& reply = call.As<wire::sCIspCmdChAiCamOutputSizeGet>();
  reply.metaSize = kAiCamMetaSize;
  reply.outputSize = kAiCamOutputSize;
  self.Print("[%s] CH = 0x%zx Get AICAM output size %d %d\n", self.NameGet(),
             size_t{call.channelWord}, static_cast<int>(kAiCamMetaSize),
             static_cast<int>(kAiCamOutputSize));
  return kDone;
}

int Q8ChannelCommands::LtmUpdate(CDSControllerQ8&, CommandCall& call) {
  CLTM* ltm = LtmOf(*call.info);
  if (ltm == nullptr) return kDone;
  switch (call.id) {
    case wire::CISP_CMD_CH_LTM_UPDATE_SUSPEND:
      return ltm->ltmUpdateSuspend();
    case wire::CISP_CMD_CH_LTM_UPDATE_RESUME:
      return ltm->ltmUpdateResume();
    case wire::CISP_CMD_CH_LTM_UPDATE_START:
      return ltm->ltmUpdateStart();
    default:
      return ltm->ltmUpdateStop();
  }
}

int Q8ChannelCommands::LtmMetaDataConfig(CDSControllerQ8& self, CommandCall& call) {
  const bool on = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  return self.algoControl_ != nullptr ? self.algoControl_->LTMMetaDataConfig(call.channel, on) : 0;
}

int Q8ChannelCommands::LtmStaticClutEnable(CDSControllerQ8& self, CommandCall& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue8>().value;
  return self.algoControl_ != nullptr
             ? self.algoControl_->PropertyWrite(call.channel, kStaticClutProperty, value)
             : kDone;
}

int Q8ChannelCommands::LtmNShotUpdate(CDSControllerQ8&, CommandCall& call) {
  CLTM* ltm = LtmOf(*call.info);
  return ltm != nullptr ? ltm->ltmNShotUpdate(call.Copy<wire::sCIspCmdChValue16>().value) : 0;
}

}  // namespace q6isp::controller
