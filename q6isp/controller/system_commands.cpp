// The system commands that the controller carries out itself: one row each, with the least record
// that holds what the row reads and answers. A shorter record fails and changes nothing.
#include <algorithm>
#include <iterator>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/wire/multicam_session.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/platform/build_info_command.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

using namespace q6isp::wire;
using Self = CDualStreamControllerBase;

/// The channels that CISP_CMD_START with mode 0 starts, by platform.
struct StartMaskRow {
  uint32_t first_platform;
  uint32_t last_platform;
  uint32_t mask;
};
constexpr StartMaskRow kStartMasks[] = {
    {44, 45, 0x05},   {160, 160, 0x05}, {174, 174, 0x05}, {180, 183, 0x05},
    {80, 83, 0x3D},   {161, 161, 0x07}, {162, 162, 0x0F}, {194, 195, 0x0F},
    {167, 170, 0x0D}, {196, 196, 0x0D}, {172, 173, 0x3F}, {175, 175, 0x3F},
};

/// The time code may run this much faster than the system counter before START warns of it.
constexpr uint64_t kFasterTimerFactor = 11;
/// Time-code counts a microsecond, in the mode the camera runs.
constexpr uint64_t kCountsPerMicrosecond = 6;

}  // namespace

#define ROW(id, Record, handler) {id, sizeof(Record), &Self::handler}

constinit const CDualStreamControllerBase::SystemCommand
    CDualStreamControllerBase::kSystemCommands[] = {
        ROW(CISP_CMD_START, StartStopCommand, Start),
        ROW(CISP_CMD_STOP, StartStopCommand, Stop),
        ROW(CISP_CMD_RESET, CommandHeader, Reset),
        ROW(CISP_CMD_CONFIG_GET, ConfigGetCommand, ConfigGet),
        ROW(CISP_CMD_PRINT_ENABLE, PrintEnableCommand, PrintEnable),
        ROW(CISP_CMD_BUILDINFO, BuildInfoCommand, BuildInfo),
        ROW(CISP_CMD_TIMEPROFILE_START, CommandHeader, TimeProfileStart),
        ROW(CISP_CMD_TIMEPROFILE_STOP, CommandHeader, TimeProfileStop),
        ROW(CISP_CMD_TIMEPROFILE_SHOW, CommandHeader, TimeProfileShow),
        ROW(CISP_CMD_DMAINFO_SHOW, CommandHeader, DmaInfoShow),
        ROW(CISP_CMD_CLOCK_SET, ClockSetCommand, ClockSet),
        ROW(CISP_CMD_PELLUM2_CLOCK_SET, ClockPairCommand, ClockPairSet),
        ROW(CISP_CMD_FRAME_COALESCE_FREQ_SET, FrameCoalesceCommand, FrameCoalesceSet),
        ROW(CISP_CMD_FW_RUN_MODE, RunModeCommand, FwRunMode),
        ROW(CISP_CMD_GET_BES_PARA, BesParametersCommand, BesParameters),
        ROW(CISP_CMD_POWER_DOWN, CommandHeader, PowerDown),
        ROW(CISP_CMD_SET_ISP_PMU_BASE, PmuBaseCommand, PmuBaseSet),
        ROW(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand, RpcCheckCommand),
        ROW(CISP_CMD_RPC_ENABLE, WordCommand, RpcEnable),
        ROW(CISP_CMD_FLICKER_FREQ_SET, FlickerFrequencyCommand, FlickerFrequencySet),
        ROW(CISP_CMD_PREVIEW_FRAME_RATE_SET, PreviewFrameRateCommand, PreviewFrameRateSet),
        ROW(CISP_CMD_PLATFORM_INFO, PlatformInfoCommand, PlatformInfo),
        ROW(CISP_CMD_CONFIG_GET_EXT, ConfigGetExtCommand, ConfigGetExt),
        ROW(CISP_CMD_POWER_DEVICE_ON, WordCommand, PowerDeviceOn),
        ROW(CISP_CMD_POWER_DEVICE_OFF, WordCommand, PowerDeviceOff),
        ROW(CISP_CMD_PMP_CTRL_SET, PmpControlCommand, PmpControlSet),
        ROW(CISP_CMD_TRACE_ENABLE, WordCommand, TraceEnable),
        ROW(CISP_CMD_STATS_MASTER_SET, StatsMasterCommand, StatsMasterSet),
        ROW(CISP_CMD_IR_RGB_STEREO_DEPTH_ENABLE, WordCommand, IrRgbStereoDepthEnable),
        ROW(CISP_CMD_ISP_CLOCK_SET, IspClockCommand, IspClockSet),
        ROW(CISP_CMD_SUSPEND, CommandHeader, Suspend),
        ROW(CISP_CMD_CH_I2C_READ, sCIspControllerCmdHdrCh, I2cCommand),
        ROW(CISP_CMD_CH_I2C_WRITE, sCIspControllerCmdHdrCh, I2cCommand),
        ROW(CISP_CMD_IPC_ENDPOINT_SET, IpcEndpointCommand, IpcEndpointSet),
        ROW(CISP_CMD_IPC_ENDPOINT_UNSET, IpcEndpointCommand, IpcEndpointUnset),
        ROW(CISP_CMD_SPMI_READ, SpmiAccessCommand, SpmiAccess),
        ROW(CISP_CMD_SPMI_WRITE, SpmiAccessCommand, SpmiAccess),
        ROW(CISP_CMD_SET_ISP_SPMI_BASE, SpmiBaseCommand, SpmiBaseSet),
        ROW(CISP_CMD_SET_DSID_CLR_REG_BASE, CommandHeader, DsIdClearSet),
        ROW(CISP_CMD_MULTICAM_SESSION_CREATE, sCIspCmdMultiCamSessionCreate, MultiSessionCreate),
        ROW(CISP_CMD_MULTICAM_SESSION_DESTROY, CommandHeader, MultiCamSessionDestroy),
        ROW(CISP_CMD_MULTICAM_ZOOM, MultiCamZoomCount, MultiCamZoom),
        ROW(CISP_CMD_MULTICAM_SESSION_STATUS, CommandHeader, MultiCamSessionStatus),
        ROW(CISP_CMD_CH_MC_ACCELERATE_SET, AccelerateCommand, MotionAccelerateSet),
        ROW(CISP_CMD_CH_MC_AOP_ISP_INFO_SET, CommandHeader, MotionObsoleteInfo),
        ROW(CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, AopEndpointCommand, AopEndpointSet),
        ROW(CISP_CMD_CH_MC_DATARATE_SET, WordCommand, MotionDataRateSet),
        ROW(CISP_CMD_CH_MC_DATARATE_GET, WordCommand, MotionDataRateGet),
};

#undef ROW

const CDualStreamControllerBase::SystemCommand* CDualStreamControllerBase::FindSystemCommand(
    uint32_t id) {
  const auto* command = std::ranges::find(kSystemCommands, id, &SystemCommand::id);
  return command != std::end(kSystemCommands) ? command : nullptr;
}

uint32_t CDualStreamControllerBase::StartMask(uint32_t selection) const {
  if (StartStopCommand::kMode.in(selection) != 0) {
    return StartStopCommand::kChannelMask.as<uint32_t>(selection);
  }
  const uint32_t platform = CEnvironment::instance->PlatformId();
  for (const StartMaskRow& row : kStartMasks) {
    if (platform >= row.first_platform && platform <= row.last_platform) return row.mask;
  }
  return requested_mask_;
}

void CDualStreamControllerBase::Start() {
  const uint32_t selection = Arguments<StartStopCommand>().selection;
  const int mode = StartStopCommand::kMode.as<int>(selection);
  requested_mask_ = StartMask(selection);
  const uint64_t time_code = IspTimeCodeGet();
  const uint64_t microseconds = SystemCounterMicroSecondGet();
  Print("[%s: %.6f] CMD = %#04x [%s], mode %d (0x%x)\n", NameGet(),
        static_cast<double>(time_code) / IspTimestampFrequency(), current_.id, CommandName(), mode,
        StartStopCommand::kChannelMask.as<unsigned>(selection));
  PostMainEvent(kStart);

  // The start-up profile ends with the start of all channels, or of the last one.
  if (mode == 0 || requested_mask_ == 1u << (channel_count_ - 1)) {
    KTraceMarker(KTRACE_EVENT_CISP_CMD_START_Done);
    if (CTimeProfiler::instance != nullptr) {
      CTimeProfiler::instance->Show();
      CTimeProfiler::instance->ProfilingEnd();
    }
  }
  const uint64_t counted = (IspTimeCodeGet() - time_code) / kCountsPerMicrosecond;
  const uint64_t passed = SystemCounterMicroSecondGet() - microseconds;
  if (counted > kFasterTimerFactor * passed) {
    VRN_ERROR("FASTER ISP TIMER DETECTED! %llu vs %llu\n", static_cast<unsigned long long>(counted),
              static_cast<unsigned long long>(passed));
  }
}

void CDualStreamControllerBase::Stop() {
  const uint32_t selection = Arguments<StartStopCommand>().selection;
  const int mode = StartStopCommand::kMode.as<int>(selection);
  requested_mask_ = mode != 0 ? StartStopCommand::kChannelMask.as<uint32_t>(selection) : ~0u;
  Print("[%s] CMD = %#04x [%s], mode %d (0x%x)\n", NameGet(), current_.id, CommandName(), mode,
        StartStopCommand::kChannelMask.as<unsigned>(selection));
  PostMainEvent(kStop);
}

void CDualStreamControllerBase::Reset() {
  PrintCommand();
  PostMainEvent(kReset);
}

void CDualStreamControllerBase::ConfigGet() {
  PrintCommand();
  ReplyWith(ConfigGetCommand{.header = Arguments<CommandHeader>(),
                             .timestamp_frequency = IspTimestampFrequency(),
                             .channel_count = static_cast<uint32_t>(channel_count_),
                             .constants = {8, 0, 1}});
}

void CDualStreamControllerBase::ConfigGetExt() {
  PrintCommand();
  ConfigGetExtCommand record{};
  record.config = {.header = Arguments<CommandHeader>(),
                   .timestamp_frequency = IspTimestampFrequency(),
                   .channel_count = static_cast<uint32_t>(channel_count_),
                   .constants = {8, 0, 1}};
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  if (motion != nullptr) record.aop_interrupt = motion->GetAopIspInt();
  ReplyWith(record);
}

void CDualStreamControllerBase::PrintEnable() {
  auto record = Arguments<PrintEnableCommand>();
  const bool was_enabled = print_;
  print_ = record.enable != 0;
  if (channel_controller_ != nullptr) channel_controller_->PrintSet(print_);
  record.enable = was_enabled;
  PrintCommand();
  ReplyWith(record);
}

void CDualStreamControllerBase::BuildInfo() {
  PrintCommand();
  BuildInfoCommand record{.header = Arguments<CommandHeader>()};
  vrn::FillBuildInfo(record);
  ReplyWith(record);
}

void CDualStreamControllerBase::TimeProfileStart() {
  PrintCommand();
  profiler_->ProfilingBegin();
  Reply();
}

void CDualStreamControllerBase::TimeProfileStop() {
  PrintCommand();
  profiler_->ProfilingEnd();
  Reply();
}

void CDualStreamControllerBase::TimeProfileShow() {
  PrintCommand();
  profiler_->ProfilingEnd();
  profiler_->Show();
  Reply();
}

void CDualStreamControllerBase::DmaInfoShow() {
  if (channel_controller_ != nullptr) channel_controller_->DMAInfo();
  Reply();
}

void CDualStreamControllerBase::ClockSet() {
  CEnvironment::instance->SystemClockSet(Arguments<ClockSetCommand>().hz);
  Reply();
}

void CDualStreamControllerBase::ClockPairSet() {
  const auto record = Arguments<ClockPairCommand>();
  CEnvironment::instance->ClockPairs().Store({record.first, record.second});
  Reply();
}

void CDualStreamControllerBase::FrameCoalesceSet() {
  const uint32_t cadence_us = Arguments<FrameCoalesceCommand>().cadence_us;
  Print("[%s] CMD = %#04x [%s] [%d]\n", NameGet(), current_.id, CommandName(), cadence_us);
  if (channels_.buffers_to_host.manager != nullptr) {
    channels_.buffers_to_host.manager->DoorBellCadenceSet(cadence_us);
  }
  Reply();
}

void CDualStreamControllerBase::FwRunMode() {
  const uint16_t mode = Arguments<RunModeCommand>().mode;
  Print("[%s]  CMD = %#04x [%s] : MODE = 0x%x\n", NameGet(), current_.id, CommandName(), mode);
  CMotionCaptureBase* motion =
      channel_controller_ != nullptr ? channel_controller_->motionCapture : nullptr;
  if (mode == 1 && motion != nullptr) motion->Info();
  Reply();
}

void CDualStreamControllerBase::BesParameters() {
  PrintCommand();
  BesParametersCommand record{.header = Arguments<CommandHeader>()};
  const uint32_t chip = ChipIDGet();
  if (chip == 4 || chip == 5) {
    record.present = 1;
    record.first = 9;
    record.second = 5418;
    record.third = 9;
  }
  ReplyWith(record);
}

void CDualStreamControllerBase::PowerDown() {
  PrintCommand();
  CEnvironment::instance->Shutdown();
}

void CDualStreamControllerBase::RpcEnable() {
  const uint32_t word = Arguments<WordCommand>().value;
  if (back_channel_ != nullptr) back_channel_->EnableSet(word);
  Print("[%s] CMD = %#04x [%s] [0x%llx]\n", NameGet(), current_.id, CommandName(),
        static_cast<unsigned long long>(word));
  Reply();
}

void CDualStreamControllerBase::TraceEnable() {
  const uint32_t flags = Arguments<WordCommand>().value;
  Print("[%s] CMD = %#04x [%s] flags 0x%x \n", NameGet(), current_.id, CommandName(), flags);
  if (back_channel_ != nullptr) {
    CRPCClient::Arguments arguments{.property = CRPCClient::kPropertyTraceMask, .value = flags};
    auto command = sCIOObjectCmd::With(back_channel_->CommandSequenceNext(),
                                       CRPCClient::kPropertyWrite, arguments);
    (void)back_channel_->Cmd(&command, os::kForever);
  }
  ReplyWith(Arguments<WordCommand>());
}

void CDualStreamControllerBase::Suspend() {
  CLogger::Log("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
  if (back_channel_ != nullptr) (void)back_channel_->Suspend();
  Reply();
  CEnvironment::instance->Suspend();
}

void CDualStreamControllerBase::I2cCommand() {
  const uint32_t word = Arguments<sCIspControllerCmdHdrCh>().channel;
  if (sCIspControllerCmdHdrCh::kChannel.in(word) < channel_count_) return ChannelRoute();
  DirectChannelCommand();
}

/// Gives the record to the channel controller without a state machine: 1 means rejected.
void CDualStreamControllerBase::DirectChannelCommand() {
  if (channel_controller_ == nullptr) return Reply(Status::kRejected);
  current_.handler_reply_length = 0;
  auto* header = reinterpret_cast<uCIspCmd*>(current_.record.bytes.data());
  const int result = channel_controller_->ChannelCommand(
      header, current_.length, &current_.handler_reply_length, &current_.detail, false);
  Status status = Status::kDone;
  if (result == 1) status = Status::kRejected;
  if (result != 0 && result != 1) status = Status::kFailed;
  if (auto* record = base::View<CommandHeader>(current_.record.bytes)) record->status = status;
  const uint32_t length = current_.handler_reply_length != 0
                              ? std::min(current_.handler_reply_length, current_.length)
                              : current_.reply_length;
  Post(current_.record.address, length);
}

void CDualStreamControllerBase::FlickerFrequencySet() {
  // Each started channel gets the record as the channel command it stands for.
  auto* header = base::View<sCIspControllerCmdHdrCh>(current_.record.bytes);
  for (uint32_t n = 0; n < channel_count_ && channel_controller_ != nullptr; ++n) {
    if ((started_mask_ >> n & 1) == 0) continue;
    header->header.id = CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET;
    header->channel = n;
    current_.handler_reply_length = 0;
    (void)channel_controller_->ChannelCommand(reinterpret_cast<uCIspCmd*>(header), current_.length,
                                              &current_.handler_reply_length, &current_.detail,
                                              false);
  }
  Post(current_.record.address, current_.reply_length);
}

void CDualStreamControllerBase::PreviewFrameRateSet() {
  const auto record = Arguments<PreviewFrameRateCommand>();
  Print("[%s]  CMD = %#04x [%s] : previewFrameRate=%#x, buffPoolId=%d\n", NameGet(), current_.id,
        CommandName(), static_cast<unsigned>(record.frame_rate.get()),
        static_cast<int>(record.pool.get()));
  if (channel_controller_ != nullptr) channel_controller_->SetPreviewFrameRate(record.frame_rate);
  Reply();
}
