// Channel commands: the channel word names the target channels, and each target's state machine
// runs the command in its state. The record is answered once, after the last target.
#include <algorithm>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

using namespace q6isp::wire;
using Self = CDualStreamControllerBase;

/// Taken by a channel that is set up but not streaming, before the stream starts.
constexpr uint16_t kCommandsBeforeStart[] = {
    CISP_CMD_CH_CROP_GET,
    CISP_CMD_CH_CROP_SET,
    CISP_CMD_CH_CROP_SCL1_GET,
    CISP_CMD_CH_CROP_SCL1_SET,
    CISP_CMD_CH_OUTPUT_CONFIG_GET,
    CISP_CMD_CH_OUTPUT_CONFIG_SET,
    CISP_CMD_CH_OUTPUT_CONFIG_SCL1_GET,
    CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET,
    CISP_CMD_CH_CAMERA_CONFIG_SELECT,
    CISP_CMD_CH_EDGE_MAP_CONFIG_GET,
};

/// Taken by an idle channel too.
constexpr uint16_t kCommandsWhileIdle[] = {
    CISP_CMD_CH_BUFFER_RETURN,
    CISP_CMD_CH_CAMERA_CONFIG_CURRENT_GET,
    CISP_CMD_CH_CAMERA_CONFIG_GET,
    CISP_CMD_CH_I2C_READ,
    CISP_CMD_CH_I2C_WRITE,
    CISP_CMD_CH_INFO_GET,
    CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET,
    CISP_CMD_CH_BUFFER_RECYCLE_START,
    CISP_CMD_CH_BUFFER_RECYCLE_STOP,
    CISP_CMD_CH_BUFFER_POOL_CONFIG_GET,
    CISP_CMD_CH_BUFFER_POOL_CONFIG_SET,
    CISP_CMD_CH_DATA_FILE_LOAD,
    CISP_CMD_CH_DATA_FILE_MULTIPLE_LOAD,
    CISP_CMD_CH_HW_INFO_GET,
    CISP_CMD_CH_SENSOR_INSTALL,
    CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE,
};

/// Rejected while the channel streams. A sensor install takes the capture filter's devices and
/// state machines down first, which the stream's frames still run through; a raw frame for
/// reprocessing would take the live frame's place in the capture filter (its mode, its frame start)
/// and move the camera's devices to the dummy bus under the stream, which then delivers nothing.
constexpr uint16_t kCommandsWhileNotStreaming[] = {
    CISP_CMD_CH_SENSOR_NVM_GET,
    CISP_CMD_CH_SENSOR_NVM_RELOAD,
    CISP_CMD_VELMO_CH_LOCAL_HISTOGRAM_ENABLE,
    CISP_CMD_CH_SENSOR_INSTALL,
    CISP_CMD_CH_RAW_FRAME_PROCESS,
};

/// Rejected unless the channel streams.
constexpr uint16_t kCommandsWhileStreaming[] = {
    CISP_CMD_CH_AE_INTEGRATION_TIME_SET,
    CISP_CMD_CH_FOCUS_POSITION_SET,
};

template <size_t kSize>
bool Listed(const uint16_t (&list)[kSize], uint32_t id) {
  return std::ranges::find(list, id) != std::end(list);
}

}  // namespace

constinit const sCFSMElem CDualStreamControllerBase::fsmChannel[] = {
    fsm::Begin("fsmChannel"),

    fsm::State(kIdle, "idle"),
    fsm::On(kChCommandWhileIdle, "command", kIdle, "idle", &Self::ChannelCmd),
    fsm::On(kChCommand, "command", kIdle, "idle", &Self::ChannelCmdInvalid),
    fsm::On(kChStop, "stop", kIdle, "idle"),
    fsm::On(kChSetup, "set-up", kSetUp, "set up", &Self::ChannelSetup),

    fsm::State(kSetUp, "set up"),
    fsm::On(kChReset, "reset", kSetUp, "set up", &Self::ChannelReset),
    fsm::On(kChCommandWhileIdle, "command", kConfigured, "configured", &Self::ChannelCmd),
    fsm::On(kChCommand, "command", kConfigured, "configured", &Self::ChannelCmd),
    fsm::On(kChStop, "stop", kSetUp, "set up"),
    fsm::On(kChStart, "start", kStreaming, "streaming", &Self::ChannelStart),
    fsm::On(kChTearDown, "tear-down", kIdle, "idle", &Self::ChannelTearDown),

    fsm::State(kConfigured, "configured"),
    fsm::On(kChReset, "reset", kSetUp, "set up", &Self::ChannelReset),
    fsm::On(kChCommandWhileIdle, "command", kConfigured, "configured", &Self::ChannelCmd),
    fsm::On(kChCommand, "command", kConfigured, "configured", &Self::ChannelCmd),
    fsm::On(kChStop, "stop", kConfigured, "configured"),
    fsm::On(kChStart, "start", kStreaming, "streaming", &Self::ChannelStart),
    fsm::On(kChTearDown, "tear-down", kIdle, "idle", &Self::ChannelTearDown),

    fsm::State(kStandby, "standby"),
    fsm::On(kChStop, "stop", kConfigured, "configured", &Self::ChannelStop),
    fsm::On(kChStart, "start", kStreaming, "streaming", &Self::ChannelStart),
    fsm::On(kChCommandWhileIdle, "command", kStandby, "standby", &Self::ChannelCmd),
    fsm::On(kChCommand, "command", kStandby, "standby", &Self::ChannelCmd),

    fsm::State(kStreaming, "streaming"),
    fsm::On(kChStart, "start", kStreaming, "streaming"),
    fsm::On(kChCommandWhileIdle, "command", kStreaming, "streaming", &Self::ChannelCmd),
    fsm::On(kChCommand, "command", kStreaming, "streaming", &Self::ChannelCmd),
    fsm::On(kChStandby, "standby", kStandby, "standby", &Self::ChannelStandby),
    fsm::On(kChStop, "stop", kConfigured, "configured", &Self::ChannelStop),

    fsm::End(),
};

// The channel procedures.

int CDualStreamControllerBase::ChannelCmd(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  Self& self = *record.owner;
  CurrentCommand& command = self.current_;
  const auto channel = base::Load<Le<uint32_t>>(command.record.bytes, 8);
  self.Print("[%s: %.6f] CH = %zx CMD = %#04x [%s]\n", self.NameGet(), self.SecondsNow(),
             static_cast<size_t>(channel ? channel->get() : 0), command.id, self.CommandName());
  auto* header = reinterpret_cast<uCIspCmd*>(command.record.bytes.data());
  return record.controller->ChannelCommand(header, command.length, &command.handler_reply_length,
                                           &command.detail, false);
}

int CDualStreamControllerBase::ChannelCmdInvalid(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  Self& self = *record.owner;
  const auto channel = base::Load<Le<uint32_t>>(self.current_.record.bytes, 8);
  self.Print("CH = %zx NOT READY, CMD = %#04x [%s]\n",
             static_cast<size_t>(channel ? channel->get() : 0), self.current_.id,
             self.CommandName());
  return -1;
}

int CDualStreamControllerBase::ChannelSetup(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  const int result = record.controller->ChannelSetup(record.index);
  record.controller->NotificationPipeInstall(record.index, record.pipe);
  return result;
}

int CDualStreamControllerBase::ChannelTearDown(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  const int result = record.controller->ChannelTearDown(record.index);
  record.controller->NotificationPipeInstall(record.index, nullptr);
  return result;
}

int CDualStreamControllerBase::ChannelReset(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  return record.controller->ChannelReset(record.index, 0);
}

int CDualStreamControllerBase::ChannelStart(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  return record.controller->ChannelStart(record.index);
}

int CDualStreamControllerBase::ChannelStop(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  return record.controller->ChannelStop(record.index, false);
}

int CDualStreamControllerBase::ChannelStandby(void* context) {
  auto& record = *static_cast<ChannelRecord*>(context);
  return record.controller->ChannelStop(record.index, true);
}

// The route.

bool CDualStreamControllerBase::IsStreaming(uint32_t channel) const {
  return CFSM::Get(records_[channel].machine) == kStreaming;
}

CDualStreamControllerBase::Route CDualStreamControllerBase::RouteFor(uint32_t target,
                                                                     ChannelEvent* event) const {
  const uint32_t id = current_.id;
  const int state = CFSM::Get(main_machine_);
  if (state == kOn || state == kStopped) {
    if (Listed(kCommandsBeforeStart, id)) return *event = kChCommand, Route::kPost;
    if (Listed(kCommandsWhileIdle, id)) return *event = kChCommandWhileIdle, Route::kPost;
    VRN_ERROR("[%s] CH = 0x%x CMD = %#04x [%s]: INVALID AT THIS TIME\n", NameGet(), target, id,
              CommandName());
    return Route::kReject;
  }
  if (state != kStarted) {
    VRN_ERROR("[%s] CMD = %#04x [%s]: Received at wrong status\n", NameGet(), id, CommandName());
    return Route::kReject;
  }
  const double now = SecondsNow();
  switch (id) {
    case CISP_CMD_CH_START:
      if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->ProfilingBegin();
      KTraceMarker(KTRACE_EVENT_CISP_CMD_CH_START);
      Print("[%s: %.6f] CH = 0x%x CMD = %#04x [%s]\n", NameGet(), now, target, id, CommandName());
      return *event = kChStart, Route::kPost;
    case CISP_CMD_CH_STOP:
      Print("[%s: %.6f] CH = 0x%x CMD = %#04x [%s]\n", NameGet(), now, target, id, CommandName());
      return *event = kChStop, Route::kPost;
    case CISP_CMD_CH_RESET:
      Print("[%s] CH = 0x%x CMD = %#04x [%s]\n", NameGet(), target, id, CommandName());
      return *event = kChReset, Route::kPost;
    case CISP_CMD_CH_STANDBY: {
      Print("[%s] CH = 0x%x CMD = %#04x [%s]\n", NameGet(), target, id, CommandName());
      const auto standby = base::Load<Le<uint32_t>>(current_.record.bytes, 12);
      return *event = standby && standby->get() != 0 ? kChStandby : kChStart, Route::kPost;
    }
    default:
      break;
  }
  if (Listed(kCommandsWhileNotStreaming, id) && IsStreaming(target)) return Route::kReject;
  if (Listed(kCommandsWhileIdle, id)) return *event = kChCommandWhileIdle, Route::kPost;
  if (Listed(kCommandsWhileStreaming, id) && !IsStreaming(target)) return Route::kReject;
  return *event = kChCommand, Route::kPost;
}

void CDualStreamControllerBase::ChannelRoute() {
  auto* header = base::View<sCIspControllerCmdHdrCh>(current_.record.bytes);
  if (header == nullptr) {
    VRN_ERROR("[%s] CMD = %#04x [%s] has no channel word", NameGet(), current_.id, CommandName());
    return Reply(Status::kFailed);
  }
  // The check reads the first argument of a command: hand it a copy with room for that word.
  struct {
    sCIspControllerCmdHdrCh header;
    Le<uint32_t> first;
  } head{};
  std::copy_n(current_.record.bytes.begin(), std::min<size_t>(sizeof head, current_.length),
              reinterpret_cast<std::byte*>(&head));
  if (channel_controller_ == nullptr) {
    VRN_ERROR("[%s] CMD = %#04x [%s]: Received at wrong status\n", NameGet(), current_.id,
              CommandName());
    return Reply(Status::kRejected);
  }
  unsigned long targets[CDSControllerBase::kMaxTargets] = {};
  const uint32_t count = channel_controller_->MultiChannelCommandCheck(&head.header, targets);
  // No target: answered all the same, since every later answer waits for this one.
  if (count == 0) return Reply(Status::kRejected);

  current_.handler_reply_length = 0;
  current_.detail = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto target = static_cast<uint32_t>(targets[i]);
    const bool last = i + 1 == count;
    header->channel = sCIspControllerCmdHdrCh::kChannel.with(header->channel.get(), target);
    channel_controller_->CurrentChannelSet(target);
    ChannelEvent event{};
    if (RouteFor(target, &event) == Route::kReject) {
      if (last) Reply(Status::kRejected);
      continue;
    }
    const int posted = CFSM::PostCallback(records_[target].machine, event,
                                          last ? &Self::ChCmdQuickCallback : nullptr);
    if (posted != 0 && last) Reply(Status::kFailed);
  }
}
