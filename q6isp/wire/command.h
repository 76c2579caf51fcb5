// The camera's command records on the host channel "IO". The reply is written over the request.
// Records may lie at any address, so their fields have no alignment.
//
// Every id of the command set, with its name, comes from one table, command_ids.inc: the ids here
// and the firmware's name table (GetString_eCIspCmdID) are both made from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "vrn/wire/command.h"

namespace q6isp::wire {

using base::Le;

/// The high byte names the group: 0x00 system, 0x01 channel, 0x02 exposure, 0x03 white balance,
/// 0x04 focus, 0x05 sensor, ... 0x0E the firmware's own records to the host on "IO_T2H".
enum eCIspCmdID : uint16_t {
#define CISP_CMD_ROW(id, NAME) CISP_CMD_##NAME = id,
#include "q6isp/wire/command_ids.inc"
#undef CISP_CMD_ROW
};

/// Rows of the name table, in 45 runs of consecutive ids.
inline constexpr size_t kCIspCmdCount = 854;
inline constexpr size_t kCIspCmdRunCount = 45;

enum class Status : uint16_t {
  kDone = 0,
  kFailed = 1,
  kRejected = 2,  ///< Not valid in the present state.
};

using CommandHeader = vrn::wire::CommandHeader<Status>;
static_assert(sizeof(CommandHeader) == 8);

/// The start of every command record; the arguments follow from byte 8.
using uCIspCmd = CommandHeader;

/// The start of a channel command; its own arguments follow from byte 12.
struct sCIspControllerCmdHdrCh {
  /// Of the channel word.
  static constexpr base::Field kChannel{.shift = 0, .width = 16};
  /// Bit 16 + n selects channel n; 0 selects the channel group's own mask.
  static constexpr base::Field kChannelMask{.shift = 16, .width = 15};
  /// Route to the master channel of the index (and its group) rather than the index itself.
  static constexpr base::Bit kMaster{31};

  CommandHeader header;
  Le<uint32_t> channel;
};
static_assert(sizeof(sCIspControllerCmdHdrCh) == 12);

// The system commands' records.

/// CISP_CMD_START and CISP_CMD_STOP.
struct StartStopCommand {
  /// With mode 0 the firmware chooses the channels.
  static constexpr base::Field kMode{.shift = 0, .width = 4};
  static constexpr base::Field kChannelMask{.shift = 4, .width = 12};

  CommandHeader header;
  Le<uint32_t> selection;
};
static_assert(sizeof(StartStopCommand) == 12);

struct ConfigGetCommand {
  CommandHeader header;
  Le<uint32_t> timestamp_frequency;  ///< Hz.
  Le<uint32_t> channel_count;
  Le<uint32_t> constants[3];
};
static_assert(sizeof(ConfigGetCommand) == 28);

/// CISP_CMD_CONFIG_GET_EXT: the same, with the interrupt number of the always-on processor's link.
struct ConfigGetExtCommand {
  ConfigGetCommand config;
  Le<uint32_t> aop_interrupt;
  std::byte reserved[1024];
};
static_assert(sizeof(ConfigGetExtCommand) == 1056 &&
              offsetof(ConfigGetExtCommand, aop_interrupt) == 28);

using PrintEnableCommand = vrn::wire::PrintEnableCommand<Status>;
static_assert(sizeof(PrintEnableCommand) == 12);

using BuildInfoCommand = vrn::wire::BuildInfoCommand<Status>;
static_assert(sizeof(BuildInfoCommand) == 168);

struct ClockSetCommand {
  CommandHeader header;
  Le<uint64_t> hz;
};
static_assert(sizeof(ClockSetCommand) == 16);

/// CISP_CMD_PELLUM2_CLOCK_SET: two clocks read at one instant.
struct ClockPairCommand {
  CommandHeader header;
  Le<uint64_t> first;
  Le<uint64_t> second;
};
static_assert(sizeof(ClockPairCommand) == 24);

struct FrameCoalesceCommand {
  CommandHeader header;
  Le<uint32_t> cadence_us;  ///< Of the door-bell of "BUF_T2H"; 0 rings at once.
};
static_assert(sizeof(FrameCoalesceCommand) == 12);

/// One u32 argument (or answer) at byte 8: RPC_ENABLE, RPC_CHECK, TRACE_ENABLE, POWER_DEVICE_ON
/// and _OFF, IR_RGB_STEREO_DEPTH_ENABLE, MC_DATARATE_SET and _GET.
struct WordCommand {
  CommandHeader header;
  Le<uint32_t> value;
};
static_assert(sizeof(WordCommand) == 12);

/// CISP_CMD_FW_RUN_MODE.
struct RunModeCommand {
  CommandHeader header;
  Le<uint16_t> mode;  ///< 1: describe the motion-capture filter.
};
static_assert(sizeof(RunModeCommand) == 10);

/// CISP_CMD_GET_BES_PARA.
struct BesParametersCommand {
  CommandHeader header;
  Le<uint16_t> present;
  Le<uint16_t> first;
  Le<uint16_t> second;
  uint8_t third;
  uint8_t reserved;
};
static_assert(sizeof(BesParametersCommand) == 16 && offsetof(BesParametersCommand, third) == 14);

/// CISP_CMD_SET_ISP_PMU_BASE.
struct PmuBaseCommand {
  CommandHeader header;
  Le<uint64_t> address;
};
static_assert(sizeof(PmuBaseCommand) == 16);

/// CISP_CMD_FLICKER_FREQ_SET: the arguments are those of the channel command it becomes.
struct FlickerFrequencyCommand {
  sCIspControllerCmdHdrCh channel_header;
};

/// CISP_CMD_PREVIEW_FRAME_RATE_SET.
struct PreviewFrameRateCommand {
  CommandHeader header;
  Le<uint16_t> frame_rate;  ///< 8.8 frames per second.
  Le<uint16_t> reserved;
  Le<uint32_t> pool;  ///< Only printed.
};
static_assert(sizeof(PreviewFrameRateCommand) == 16);

/// CISP_CMD_PLATFORM_INFO.
struct PlatformInfoCommand {
  CommandHeader header;
  Le<uint32_t> platform_id;
  Le<uint32_t> revision;
  std::byte reserved[32];
};
static_assert(sizeof(PlatformInfoCommand) == 48);

/// A scratch word and the interrupt register that tells its peer, of CISP_CMD_PMP_CTRL_SET.
struct PmpDescriptor {
  Le<uint64_t> scratch;
  Le<uint64_t> interrupt_register;
  Le<uint32_t> bit;
};
static_assert(sizeof(PmpDescriptor) == 20);

struct PmpControlCommand {
  CommandHeader header;
  PmpDescriptor clock;
  PmpDescriptor bandwidth;
};
static_assert(sizeof(PmpControlCommand) == 48 && offsetof(PmpControlCommand, bandwidth) == 28);

/// CISP_CMD_STATS_MASTER_SET.
struct StatsMasterCommand {
  CommandHeader header;
  Le<uint32_t> channel;
  Le<uint32_t> mode;
};
static_assert(sizeof(StatsMasterCommand) == 16);

/// CISP_CMD_ISP_CLOCK_SET.
struct IspClockCommand {
  CommandHeader header;
  uint8_t clock;
};
static_assert(sizeof(IspClockCommand) == 9);

/// Two rings in host memory and the register that rings the peer's doorbell.
struct EndpointRings {
  Le<uint32_t> read_address;
  Le<uint32_t> read_length;
  Le<uint32_t> write_address;
  Le<uint32_t> write_length;
  Le<uint32_t> notifier_register;
  Le<uint32_t> notifier_value;
};
static_assert(sizeof(EndpointRings) == 24);

/// CISP_CMD_IPC_ENDPOINT_SET and _UNSET, the neural engine's link.
struct IpcEndpointCommand {
  CommandHeader header;
  Le<uint32_t> endpoint;  ///< _UNSET only.
  EndpointRings rings;
};
static_assert(sizeof(IpcEndpointCommand) == 36 && offsetof(IpcEndpointCommand, rings) == 12);

/// CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, the always-on processor's link.
struct AopEndpointCommand {
  CommandHeader header;
  Le<uint32_t> endpoint;
  std::byte reserved[8];
  EndpointRings rings;
};
static_assert(sizeof(AopEndpointCommand) == 44 && offsetof(AopEndpointCommand, rings) == 20);

/// CISP_CMD_CH_MC_ACCELERATE_SET.
struct AccelerateCommand {
  CommandHeader header;
  Le<uint64_t> value;
  Le<int32_t> x;
  Le<int32_t> y;
  Le<int32_t> z;
};
static_assert(sizeof(AccelerateCommand) == 28);

/// CISP_CMD_SPMI_READ and CISP_CMD_SPMI_WRITE. Failures come back in `result`; the status stays 0.
struct SpmiAccessCommand {
  static constexpr uint8_t kMaxAddressLength = 2;
  static constexpr uint8_t kMaxDataLength = 4;

  CommandHeader header;
  Le<uint16_t> bus;
  uint8_t slave;
  uint8_t reserved0;
  Le<uint16_t> address;
  uint8_t address_length;  ///< Bytes, most significant first.
  uint8_t reserved1;
  Le<uint32_t> data;  ///< Read: the first byte read in bits 24-31.
  uint8_t data_length;
  uint8_t reserved2[3];
  Le<uint32_t> result;
};
static_assert(sizeof(SpmiAccessCommand) == 28 &&
              offsetof(SpmiAccessCommand, address_length) == 14 &&
              offsetof(SpmiAccessCommand, data_length) == 20);

/// CISP_CMD_SET_ISP_SPMI_BASE: `bus_count` bus bases follow the record's head.
struct SpmiBaseCommand {
  CommandHeader header;
  Le<uint64_t> configuration_base;
  std::byte reserved0[4];
  uint8_t bus_count;
  std::byte reserved1[3];
};
static_assert(sizeof(SpmiBaseCommand) == 24 && offsetof(SpmiBaseCommand, bus_count) == 20);

/// CISP_CMD_SET_DSID_CLR_REG_BASE; only a record of exactly this length is taken.
struct DsIdClearCommand {
  CommandHeader header;
  Le<uint32_t> registers[4];
  std::byte reserved[16];
};
static_assert(sizeof(DsIdClearCommand) == 40);

/// One entry of CISP_CMD_MULTICAM_ZOOM: zoom factors in 1/1024.
struct MultiCamZoomEntry {
  Le<uint16_t> channel;
  Le<uint16_t> bes;
  Le<uint16_t> aux;
  Le<uint16_t> ycc;
};
static_assert(sizeof(MultiCamZoomEntry) == 8);

struct MultiCamZoomHead {
  static constexpr size_t kMaxEntries = 6;

  CommandHeader header;
  Le<uint16_t> count;
  MultiCamZoomEntry entries[kMaxEntries];
};
static_assert(sizeof(MultiCamZoomHead) == 58 && offsetof(MultiCamZoomHead, entries) == 10);

/// CISP_CMD_MULTICAM_ZOOM: what every record must hold.
struct MultiCamZoomCount {
  CommandHeader header;
  Le<uint16_t> count;
};
static_assert(sizeof(MultiCamZoomCount) == 10);

}  // namespace q6isp::wire

/// The name of a command id, or null for an id that no row of the name table has; a 64-bit id
/// with bits above 15 set has none.
const char* GetString_eCIspCmdID(uint64_t id);
