// The camera's command records on the host channel "IO". The reply is written over the request.
// Records may lie at any address, so their fields have no alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "vrn/wire/command.h"

namespace q6isp::wire {

using base::Le;

/// The high byte names the group; 0x00 is the system's.
enum eCIspCmdID : uint16_t {
  CISP_CMD_START = 0x0000,
  CISP_CMD_STOP = 0x0001,
  CISP_CMD_RESET = 0x0002,
  CISP_CMD_CONFIG_GET = 0x0003,
  CISP_CMD_PRINT_ENABLE = 0x0004,
  CISP_CMD_BUILDINFO = 0x0006,
  CISP_CMD_TIMEPROFILE_START = 0x0007,
  CISP_CMD_TIMEPROFILE_STOP = 0x0008,
  CISP_CMD_TIMEPROFILE_SHOW = 0x0009,
  CISP_CMD_CLOCK_SET = 0x000b,
  CISP_CMD_PELLUM2_CLOCK_SET = 0x000c,
  CISP_CMD_FRAME_COALESCE_FREQ_SET = 0x000d,
  CISP_CMD_POWER_DOWN = 0x0010,
  CISP_CMD_SUSPEND = 0x0021,
};

enum class Status : uint16_t {
  kDone = 0,
  kFailed = 1,
  kRejected = 2,  ///< Not valid in the present state.
};

using CommandHeader = vrn::wire::CommandHeader<Status>;
static_assert(sizeof(CommandHeader) == 8);

/// CISP_CMD_START and CISP_CMD_STOP.
struct StartStopCommand {
  /// With mode 0 the firmware chooses the channels.
  static constexpr base::Field kMode{.shift = 0, .width = 4};
  static constexpr base::Field kChannelMask{.shift = 4, .width = 12};

  CommandHeader header;
  Le<uint32_t> selection;
};

struct ConfigGetCommand {
  CommandHeader header;
  Le<uint32_t> timestamp_frequency;  ///< Hz.
  Le<uint32_t> channel_count;
  Le<uint32_t> constants[3];
};
static_assert(sizeof(ConfigGetCommand) == 28);

using PrintEnableCommand = vrn::wire::PrintEnableCommand<Status>;
static_assert(sizeof(PrintEnableCommand) == 12);

using BuildInfoCommand = vrn::wire::BuildInfoCommand<Status>;
static_assert(sizeof(BuildInfoCommand) == 168);

struct ClockSetCommand {
  CommandHeader header;
  Le<uint64_t> hz;
};

/// CISP_CMD_PELLUM2_CLOCK_SET: two clocks read at one instant.
struct ClockPairCommand {
  CommandHeader header;
  Le<uint64_t> first;
  Le<uint64_t> second;
};

struct FrameCoalesceCommand {
  CommandHeader header;
  Le<uint32_t> cadence_us;  ///< Of the door-bell of "BUF_T2H"; 0 rings at once.
};

}  // namespace q6isp::wire
