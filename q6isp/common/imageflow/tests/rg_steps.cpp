// The shell's own steps: what the boot built, the doubles' per-channel records and frame streams
// as a scenario sets them, and what the doubles recorded.
#include <array>
#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {
namespace {

using doubles::Doubles;

/// 1 when the boot's rows have run under a channel controller, else 0.
uint64_t Built(uint64_t, uint64_t, uint64_t) {
  const Construction* built = graph_test::Built();
  return built != nullptr && built->controller != nullptr ? 1 : 0;
}

doubles::ChannelRecord* ChannelOf(uint64_t channel) {
  return channel < doubles::kChannels ? &Doubles().channels[channel] : nullptr;
}

uint64_t Sensor(uint64_t channel, uint64_t flags, uint64_t kindAndAttribute) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->sensorPresent = sensor_word::kPresent.in(flags);
  record->focusCapable = sensor_word::kFocusCapable.in(flags);
  record->phaseDetection = sensor_word::kPhaseDetection.in(flags);
  record->sensorFlagA = sensor_word::kFlagA.in(flags);
  record->sensorFlagB = sensor_word::kFlagB.in(flags);
  record->sensorKind = static_cast<uint32_t>(kindAndAttribute);
  record->attribute = static_cast<uint32_t>(kindAndAttribute >> 32);
  return 0;
}

uint64_t Size(uint64_t channel, uint64_t widthAndHeight, uint64_t formatAndSplit) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->width = static_cast<uint16_t>(widthAndHeight);
  record->height = static_cast<uint16_t>(widthAndHeight >> 16);
  record->pixelFormat = static_cast<uint8_t>(formatAndSplit);
  record->splitPDMaxSize = static_cast<uint32_t>(formatAndSplit >> 32);
  return 0;
}

uint64_t Configuration(uint64_t channel, uint64_t index, uint64_t afeBufferSize) {
  doubles::ChannelRecord* record = ChannelOf(channel);
  if (record == nullptr) return kBadArgument;
  record->configuration = static_cast<uint32_t>(index);
  record->afeBufferSize = afeBufferSize;
  return 0;
}

uint64_t Stream(uint64_t channel, uint64_t rateAndCount, uint64_t message) {
  if (channel >= doubles::kChannels) return kBadArgument;
  doubles::FrameStream& stream = Doubles().streams[channel];
  stream.framesPerSecond = static_cast<uint32_t>(rateAndCount);
  stream.count = static_cast<uint32_t>(rateAndCount >> 32);
  stream.option = stream_word::kOption.in(message);
  stream.frameKind = stream_word::kFrameKind.in(message);
  stream.syncGroupSize = stream_word::kSyncGroupSize.in(message);
  stream.captureMode = stream_word::kCaptureMode.in(message);
  stream.liveSemaphore = stream_word::kLiveSemaphore.in(message);
  return 0;
}

uint64_t Flow(uint64_t carrierSlots, uint64_t hold, uint64_t) {
  Doubles().flow.carrierSlots = static_cast<uint16_t>(carrierSlots);
  Doubles().flow.hold = hold != 0 ? 1 : 0;
  return 0;
}

uint64_t Frames(uint64_t channel, uint64_t, uint64_t) {
  if (channel >= doubles::kChannels) return kBadArgument;
  const doubles::FrameCounts& counts = Doubles().frames[channel];
  return uint64_t{counts.posted} | uint64_t{counts.refused} << 32;
}

uint64_t Semaphore(uint64_t channel, uint64_t, uint64_t) {
  if (channel >= doubles::kChannels) return kBadArgument;
  return Doubles().frames[channel].semaphoreSignalled;
}

uint64_t Count(uint64_t what, uint64_t channel, uint64_t) {
  return Doubles().log.Count(TargetOf(what), OpOf(what),
                             channel == kAnyChannel ? doubles::CallLog::kAny : channel);
}

uint64_t Argument(uint64_t what, uint64_t channel, uint64_t n) {
  const doubles::Call* call = Doubles().log.Last(
      TargetOf(what), OpOf(what), channel == kAnyChannel ? doubles::CallLog::kAny : channel);
  if (call == nullptr || n >= call->args.size()) return kNoCall;
  return call->args[n];
}

uint64_t Clear(uint64_t, uint64_t, uint64_t) {
  Doubles().log.Clear();
  return 0;
}

constexpr std::array<DrvStep, 11> kRows{{
    {"rgbuilt", Built},
    {"rgsensor", Sensor},
    {"rgsize", Size},
    {"rgconfig", Configuration},
    {"rgstream", Stream},
    {"rgflow", Flow},
    {"rgframes", Frames},
    {"rgsem", Semaphore},
    {"rgcount", Count},
    {"rgarg", Argument},
    {"rgclear", Clear},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(rg, graph_test::kRows);
