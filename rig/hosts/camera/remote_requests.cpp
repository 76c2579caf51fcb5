#include "rig/hosts/camera/remote_requests.h"

#include <algorithm>
#include <cstring>

#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/pdaf_pixel_engine.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = ::q6isp::wire;
using PixelContext = ::PDAF::PixelEngine::Context;
using BlurContext = wire::BlurM::Context;

constexpr uint32_t kInput = 1;
constexpr uint32_t kRecord = 0;

/// The input planes of a pixel-engine update; none for other sub-commands.
uint32_t PixelEngineInputs(uint32_t sub_command) {
  switch (sub_command) {
    case wire::kRPCPixelEngineOneInput:
      return 1;
    case wire::kRPCPixelEngineTwoInputs:
      return 2;
    case wire::kRPCPixelEngineFourInputs:
      return 4;
    default:
      return 0;
  }
}

void Expect(bool holds, uint32_t sub_command, const char* what) {
  if (!holds) Fail("IO_T2H: remote request %u: %s", sub_command, what);
}

}  // namespace

bool RemoteRequests::IsRemoteRequest(uint32_t sub_command) {
  return PixelEngineInputs(sub_command) != 0 || sub_command == wire::kRPCBlurMetric;
}

void RemoteRequests::Answer(uint32_t sub_command, uint32_t status, Duration delay) {
  if (!IsRemoteRequest(sub_command)) Fail("sub-command %u is no remote request", sub_command);
  if (status > wire::kRPCExeIspTearDown)
    Fail("a remote request's status is 0 to 6, not %u", status);
  settings_[sub_command] = {status, delay};
}

Duration RemoteRequests::DelayOf(uint32_t sub_command) const {
  const auto setting = settings_.find(sub_command);
  return setting != settings_.end() ? setting->second.delay : Duration{};
}

void RemoteRequests::Judge(uint32_t sub_command, std::span<const Buffer> buffers) {
  if (sub_command == wire::kRPCBlurMetric) {
    Expect(buffers.size() == 1 + wire::BlurM::kLevels, sub_command, "not the record and 3 levels");
    Expect(buffers[0].bytes.size() == sizeof(BlurContext) && buffers[0].direction == kRecord,
           sub_command, "the first buffer is not the blur-metric record");
    for (const Buffer& level : buffers.subspan(1)) {
      Expect(level.direction == kInput, sub_command, "a level is not marked as an input");
    }
    return;
  }
  const uint32_t inputs = PixelEngineInputs(sub_command);
  Expect(buffers.size() == inputs + 1, sub_command, "not its inputs and the working record");
  for (const Buffer& input : buffers.first(inputs)) {
    Expect(input.direction == kInput, sub_command, "an input is not marked as one");
  }
  Expect(buffers.back().bytes.size() == sizeof(PixelContext) && buffers.back().direction == kRecord,
         sub_command, "the last buffer is not the pixel-engine record");
}

uint32_t RemoteRequests::Run(uint32_t sub_command, std::span<const Buffer> buffers) {
  Judge(sub_command, buffers);
  const auto setting = settings_.find(sub_command);
  const uint32_t status = setting != settings_.end() ? setting->second.status : 0;
  served_.push_back({sub_command, status});
  if (status != wire::kRPCExeSuccess) return status;
  if (sub_command == wire::kRPCBlurMetric) {
    if (blur_metric_) blur_metric_(buffers[0].bytes, buffers.subspan(1));
  } else {
    ReplayUpdate(sub_command, buffers.back().bytes);
  }
  return status;
}

void RemoteRequests::RecordLocalUpdate(std::span<const std::byte> context) {
  if (context.size() != sizeof(PixelContext)) {
    Fail("a pixel-engine record of %zu bytes, not %zu", context.size(), sizeof(PixelContext));
  }
  const auto output = context.subspan(offsetof(PixelContext, output), sizeof(PixelContext::output));
  outputs_[KeyOf(context)].assign(output.begin(), output.end());
}

/// The record's head, geometry and parameters, but for the implementation it asks for.
RemoteRequests::Key RemoteRequests::KeyOf(std::span<const std::byte> context) {
  Key key(context.begin(), context.begin() + offsetof(PixelContext, cells));
  const size_t implementation = offsetof(PixelContext, engineImpl);
  std::fill_n(key.begin() + implementation, sizeof(PixelContext::engineImpl), std::byte{0});
  return key;
}

void RemoteRequests::ReplayUpdate(uint32_t sub_command, std::span<std::byte> context) {
  const auto recorded = outputs_.find(KeyOf(context));
  if (recorded == outputs_.end()) {
    Fail("IO_T2H: remote request %u: no local run of this update was recorded", sub_command);
  }
  std::ranges::copy(recorded->second, context.begin() + offsetof(PixelContext, output));
}

}  // namespace rig::camera
