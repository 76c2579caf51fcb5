// What a channel's start decides about the whole pipeline: its decimation configuration, the
// local buffers of a stream, and whether the channels share one temporal-filter pool.
#include <algorithm>

#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/decimation_level.h"
#include "q6isp/controller/target/Q8/streaming_buffers.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

/// The preview stage of configuration 0.
constexpr uint16_t kPreviewStage = 17;
constexpr uint16_t kNoPreviewRate = 0xFFFF;

}  // namespace

int CDSControllerQ8::UpdateDecimationConfig(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  uint16_t frameRate = static_cast<uint16_t>(info->config.frameRate);
  bool anyGroup = false;
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    if ((multiCamMask >> ch & 1) == 0) continue;
    frameRate = std::max(frameRate, static_cast<uint16_t>(ChannelInfoGet(ch)->config.frameRate));
    if (cameraGroup[ch] != kNoGroup) anyGroup = true;
  }
  uint32_t counted = 1;
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    const sDSCChannelInfo& other = *ChannelInfoGet(ch);
    if (ch == channel || !other.streaming) continue;
    ++counted;
    frameRate = std::max(frameRate, static_cast<uint16_t>(other.config.frameRate));
  }
  const q8_decimation::Choice choice =
      q8_decimation::Choose({.channel = static_cast<uint32_t>(channel),
                             .frameRate = frameRate,
                             .counted = counted,
                             .anySyncGroup = anyGroup,
                             .activeChCnt = multiCamCount,
                             .board = CEnvironment::instance->PlatformId()});
  CPipelineDecimationService* service = CPipelineDecimationService::instance;
  if (service == nullptr) return 0;
  if (choice.level < service->numRows) {
    service->activeRow = static_cast<int32_t>(choice.level);
    service->rowRate[choice.level] = static_cast<float>(choice.rate);
    for (uint32_t slot = 0; slot < service->numSlots; ++slot) {
      service->Record(choice.level, slot).restart = 1;
    }
  }
  if (choice.level != 0 && previewFrameRate != kNoPreviewRate) {
    int32_t slot = -1, row = -1;
    service->AddOrModifyOneConfig(
        kPreviewStage, 0, 1, q8_decimation::PreviewFactor(choice.rate, previewFrameRate, frameRate),
        slot, row);
  }
  return 0;
}

uint32_t CDSControllerQ8::LocalStreamingBufferCountGet(const sDSCChannelInfo* info,
                                                       bool synchronised) {
  const sDSCChannelLifecycle& life = ChannelInfoQ4Get(info->channel)->lifecycle;
  const q8_buffers::Streaming stream{.depth = info->config.localBufferDepth,
                                     .frontEndHalving = info->config.sifrEnable,
                                     .captureMode = info->config.sifrMode,
                                     .frameRate = static_cast<uint16_t>(info->config.frameRate)};
  if (!synchronised) return q8_buffers::Unsynchronised(stream);
  // A channel outside the three groups counts as one without a group.
  const uint8_t group = cameraGroup[info->channel];
  const uint32_t mask = group < kMaxSessions ? sessionMask[group] : 0;
  return q8_buffers::Synchronised(stream, {.mask = mask,
                                           .inSync = life.syncCount,
                                           .syncDepth = life.syncDepth,
                                           .syncLag = life.syncLag});
}

bool CDSControllerQ8::ShouldEnableSharedCTFPool() {
  if (sessionCount > 1 || multiCamCount < 3) return false;
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    if ((multiCamMask >> ch & 1) == 0) continue;
    if (ChannelInfoQ4Get(ch)->lifecycle.sessionCount > 1) return false;
    if (cameraGroup[ch] != kNoGroup) return false;
  }
  return true;
}
