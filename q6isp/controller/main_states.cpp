// The main state machine: power, start, stop and reset of the whole camera.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

constexpr size_t kPoolsPerChannel = 31;
/// How much more urgent than the controller the buffer-pool manager and the channel controller are.
constexpr int kPoolManagerPriorityLead = 16;
constexpr int kChannelControllerPriorityLead = 11;
/// The channel whose rails stay on at power-on.
constexpr uint32_t kChannelWithRailsOn = 3;

}  // namespace

using Self = CDualStreamControllerBase;

constinit const sCFSMElem CDualStreamControllerBase::fsmMain[] = {
    fsm::Begin("fsmMain"),

    fsm::State(kOff, "off"),
    fsm::On(kPowerOn, "power on", kOn, "on", fsm::Action<&Self::PowerOnEvent>),

    fsm::State(kOn, "on"),
    fsm::On(kReset, "reset", kOn, "on", fsm::Action<&Self::ResetEvent>),
    fsm::On(kStop, "stop", kOn, "on"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Self::StartEvent>),
    fsm::On(kPowerOff, "power off", kOff, "off", fsm::Action<&Self::PowerOffEvent>),

    fsm::State(kStopped, "stopped"),
    fsm::On(kReset, "reset", kOn, "on", fsm::Action<&Self::ResetEvent>),
    fsm::On(kStop, "stop", kStopped, "stopped"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Self::StartEvent>),
    fsm::On(kPowerOff, "power off", kOff, "off", fsm::Action<&Self::PowerOffEvent>),

    fsm::State(kStarted, "started"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Self::StartEvent>),
    fsm::On(kStop, "stop", kStarted, "started", fsm::Action<&Self::StopEvent>),
    fsm::On(kPowerOff, "power off", kOff, "off", fsm::Action<&Self::ForcePowerOffEvent>),

    fsm::End(),
};

int CDualStreamControllerBase::PowerOnEvent() {
  KTraceMarker(KTRACE_EVENT_POWER_ON_START);
  Print("[%s] POWERON (this=%p)\n", NameGet(), static_cast<void*>(this));
  pool_manager_ = std::make_unique<CBufferPoolDynamicManagerSynch>(
      NameAppend("PoolMan"), this, PriorityGet() - kPoolManagerPriorityLead,
      channels_.buffers_from_host, channels_.buffers_to_host, channel_count_ * kPoolsPerChannel,
      pool_flag_);
  KTraceMarker(KTRACE_EVENT_DYNPOOL_CREATED);
  channel_controller_ = ControllerCreate("MSC", PriorityGet() - kChannelControllerPriorityLead,
                                         pool_manager_.get(), controller_flag_, channel_count_);
  pool_manager_->InstallCallback(&CDSControllerBase::BuffersToHost, channel_controller_);
  for (size_t n = 0; n < channel_count_; ++n) {
    records_[n].index = static_cast<uint32_t>(n);
    records_[n].owner = this;
    records_[n].controller = channel_controller_;
  }
  if (CPowerSupply::instance != nullptr) {
    const uint32_t all = (1u << channel_count_) - 1;
    CPowerSupply::instance->TurnOffSelRail(all & ~(1u << kChannelWithRailsOn),
                                           static_cast<uint32_t>(channel_count_));
  }
  Print("[%s] CTRL READY\n", NameGet());
  KTraceMarker(KTRACE_EVENT_MSC_READY);
  CLogger::Log("[%s] CTRL READY\n", NameGet());
  return 0;
}

int CDualStreamControllerBase::PowerOffEvent() {
  ControllerDelete(channel_controller_);
  channel_controller_ = nullptr;
  set_up_ = false;
  for (size_t n = 0; n < channel_count_; ++n) records_[n].controller = nullptr;
  pool_manager_.reset();
  return 0;
}

int CDualStreamControllerBase::ForcePowerOffEvent() {
  const int result = StopEvent();
  PowerOffEvent();
  return result;
}

int CDualStreamControllerBase::ResetEvent() {
  channel_controller_->Reset();
  return 0;
}

int CDualStreamControllerBase::StartEvent() {
  const bool first = started_mask_ == 0 && !set_up_ && requested_mask_ != 0;
  for (uint32_t n = 0; n < channel_count_; ++n) {
    channel_controller_->ChannelSensorInfoGet(n);
    // A channel that a start set up keeps its capture hardware until its tear-down. Started
    // again, it would be powered and reset under a running stream, and its start never waited
    // for: its frames would stop and the buffers they hold with them.
    const bool running = (started_mask_ >> n & 1) != 0;
    if ((requested_mask_ >> n & 1) != 0 && !running) {
      channel_controller_->ChannelHardwareSetup(n);
      KTraceMarker(KTRACE_EVENT_IMAGEFLOW_HW_STARTED);
    }
  }
  int result = 0;
  if (first) {
    result = channel_controller_->Setup(requested_mask_);
    set_up_ = true;
  }
  for (uint32_t n = 0; n < channel_count_; ++n) {
    if ((channel_controller_->ChannelSensorPresenceGet(n) & 1) != 0) {
      if ((requested_mask_ >> n & 1) != 0) {
        CFSM::PostCallback(records_[n].machine, kChSetup);
        started_mask_ |= 1u << n;
      }
    } else {
      VRN_WARNING("\033[31m\"ch[%zu] sensor not available\"\033[39m", static_cast<size_t>(n));
    }
  }
  return first ? channel_controller_->Start() : result;
}

int CDualStreamControllerBase::StopEvent() {
  const bool was_started = started_mask_ != 0;
  int result = 0;
  for (uint32_t n = 0; n < channel_count_ && started_mask_ != 0; ++n) {
    if ((requested_mask_ >> n & 1) == 0) continue;
    // A channel in standby is stopped too: it has no way to its tear-down otherwise, and would stay
    // set up while the channel controller stops and tears down.
    const int state = CFSM::Get(records_[n].machine);
    if (state == kStreaming || state == kStandby) {
      result = CFSM::PostCallback(records_[n].machine, kChStop);
    }
    started_mask_ &= ~(1u << n);
  }
  const bool all_stopped = was_started && started_mask_ == 0;
  if (all_stopped) channel_controller_->Stop();
  for (uint32_t n = 0; n < channel_count_; ++n) {
    if ((requested_mask_ >> n & 1) != 0)
      result = CFSM::PostCallback(records_[n].machine, kChTearDown);
  }
  if (!all_stopped) return result;
  set_up_ = false;
  return channel_controller_->TearDown(requested_mask_);
}
