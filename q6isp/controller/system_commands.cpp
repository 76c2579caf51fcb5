// The commands that the controller carries out itself. Each handler answers its own record.
#include <algorithm>

#include "q6isp/controller/CDualStreamController.h"
#include "q6isp/controller/time_code.h"
#include "vrn/os/environment.h"
#include "vrn/platform/build_info_command.h"

using namespace q6isp::wire;

#define SYSTEM_COMMAND(id, Record, handler) \
  {id, #id, sizeof(Record), &CDualStreamController::handler}

constinit const CDualStreamController::SystemCommand CDualStreamController::kSystemCommands[] = {
    SYSTEM_COMMAND(CISP_CMD_START, StartStopCommand, Start),
    SYSTEM_COMMAND(CISP_CMD_STOP, StartStopCommand, Stop),
    SYSTEM_COMMAND(CISP_CMD_RESET, CommandHeader, Reset),
    SYSTEM_COMMAND(CISP_CMD_CONFIG_GET, ConfigGetCommand, ConfigGet),
    SYSTEM_COMMAND(CISP_CMD_PRINT_ENABLE, PrintEnableCommand, PrintEnable),
    SYSTEM_COMMAND(CISP_CMD_BUILDINFO, BuildInfoCommand, BuildInfo),
    SYSTEM_COMMAND(CISP_CMD_TIMEPROFILE_START, CommandHeader, TimeProfileStart),
    SYSTEM_COMMAND(CISP_CMD_TIMEPROFILE_STOP, CommandHeader, TimeProfileStop),
    SYSTEM_COMMAND(CISP_CMD_TIMEPROFILE_SHOW, CommandHeader, TimeProfileShow),
    SYSTEM_COMMAND(CISP_CMD_CLOCK_SET, ClockSetCommand, ClockSet),
    SYSTEM_COMMAND(CISP_CMD_PELLUM2_CLOCK_SET, ClockPairCommand, ClockPairSet),
    SYSTEM_COMMAND(CISP_CMD_FRAME_COALESCE_FREQ_SET, FrameCoalesceCommand, FrameCoalesceSet),
    SYSTEM_COMMAND(CISP_CMD_POWER_DOWN, CommandHeader, PowerDown),
    SYSTEM_COMMAND(CISP_CMD_SUSPEND, CommandHeader, Suspend),
};

#undef SYSTEM_COMMAND

const CDualStreamController::SystemCommand* CDualStreamController::FindSystemCommand(uint32_t id) {
  const auto* command = std::ranges::find(kSystemCommands, id, &SystemCommand::id);
  return command != std::end(kSystemCommands) ? command : nullptr;
}

void CDualStreamController::Start() {
  const uint32_t selection = Arguments<StartStopCommand>().selection;
  const int mode = StartStopCommand::kMode.as<int>(selection);
  const unsigned channel_mask = StartStopCommand::kChannelMask.as<unsigned>(selection);
  Print("[%s: %.6f] CMD = %#04x [%s], mode %d (0x%x)\n", NameGet(),
        static_cast<double>(q6isp::TimeCode()) / q6isp::kTimeCodeHz, current_.id, CommandName(),
        mode, channel_mask);
  PostMainEvent(kStart);

  // The start-up profile ends with the start of all channels, or of the last one.
  if (mode == 0 || channel_mask == 1u << (camera_channel_count_ - 1)) {
    profiler_.Profiling("CISP_CMD_START_Done");
    profiler_.Show();
    profiler_.ProfilingEnd();
  }
}

void CDualStreamController::Stop() {
  const uint32_t selection = Arguments<StartStopCommand>().selection;
  Print("[%s] CMD = %#04x [%s], mode %d (0x%x)\n", NameGet(), current_.id, CommandName(),
        StartStopCommand::kMode.as<int>(selection),
        StartStopCommand::kChannelMask.as<unsigned>(selection));
  PostMainEvent(kStop);
}

void CDualStreamController::Reset() {
  PrintCommand();
  PostMainEvent(kReset);
}

void CDualStreamController::ConfigGet() {
  PrintCommand();
  Reply(ConfigGetCommand{.header = Arguments<CommandHeader>(),
                         .timestamp_frequency = q6isp::kTimeCodeHz,
                         .channel_count = static_cast<uint32_t>(camera_channel_count_),
                         .constants = {8, 0, 1}});
}

void CDualStreamController::PrintEnable() {
  auto record = Arguments<PrintEnableCommand>();
  const bool was_enabled = print_enabled_;
  print_enabled_ = record.enable != 0;
  record.enable = was_enabled;
  PrintCommand();
  Reply(record);
}

void CDualStreamController::BuildInfo() {
  PrintCommand();
  BuildInfoCommand record{.header = Arguments<CommandHeader>()};
  vrn::FillBuildInfo(record);
  Reply(record);
}

void CDualStreamController::TimeProfileStart() {
  PrintCommand();
  profiler_.ProfilingBegin();
  Reply();
}

void CDualStreamController::TimeProfileStop() {
  PrintCommand();
  profiler_.ProfilingEnd();
  Reply();
}

void CDualStreamController::TimeProfileShow() {
  PrintCommand();
  profiler_.ProfilingEnd();
  profiler_.Show();
  Reply();
}

void CDualStreamController::ClockSet() {
  CEnvironment::instance->SystemClockSet(Arguments<ClockSetCommand>().hz);
  Reply();
}

void CDualStreamController::ClockPairSet() {
  const auto record = Arguments<ClockPairCommand>();
  CEnvironment::instance->ClockPairs().Store({record.first, record.second});
  Reply();
}

void CDualStreamController::FrameCoalesceSet() {
  const uint32_t cadence_us = Arguments<FrameCoalesceCommand>().cadence_us;
  Print("[%s] CMD = %#04x [%s] [%d]\n", NameGet(), current_.id, CommandName(), cadence_us);
  channels_.buffers_to_host.manager->DoorBellCadenceSet(cadence_us);
  Reply();
}

void CDualStreamController::PowerDown() {
  PrintCommand();
  CEnvironment::instance->Shutdown();
}

void CDualStreamController::Suspend() {
  CLogger::Log("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
  Reply();
  CEnvironment::instance->Suspend();
}
