// The neural engine's command records on the host channel "IO". The reply is written over the
// request. Records may lie at any address, so their fields have no alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "vrn/wire/command.h"

namespace ombrel::wire {

using base::Le;

/// The 0x100, 0x300 and 0x7000 groups name records that the firmware sends on "IO_T2H".
enum eCBryxCmdID : uint16_t {
  CBRYX_CMD_START = 0x00,
  CBRYX_CMD_STOP = 0x01,
  CBRYX_CMD_RESET = 0x02,
  CBRYX_CMD_CONFIG_GET = 0x03,
  CBRYX_CMD_PRINT_ENABLE = 0x04,
  CBRYX_CMD_REG_FILE_LOAD = 0x05,
  CBRYX_CMD_BUILDINFO = 0x06,
  CBRYX_CMD_TIMEPROFILE_START = 0x07,
  CBRYX_CMD_TIMEPROFILE_STOP = 0x08,
  CBRYX_CMD_TIMEPROFILE_SHOW = 0x09,
  CBRYX_CMD_FW_RUN_MODE = 0x0a,
  CBRYX_CMD_POWER_DOWN = 0x0b,
  CBRYX_CMD_SET_BRYX_PMU_BASE = 0x0c,
  CBRYX_CMD_SET_BRYX_RPC_CHECK_CMD = 0x0d,
  CBRYX_CMD_RPC_ENABLE = 0x0e,
  CBRYX_CMD_PLATFORM_INFO = 0x0f,
  CBRYX_CMD_BOOT = 0x10,
  CBRYX_CMD_PING = 0x11,
  CBRYX_CMD_CONFIG_GET_EXT = 0x12,
  CBRYX_CMD_POWER_DEVICE_ON = 0x13,
  CBRYX_CMD_POWER_DEVICE_OFF = 0x14,
  CBRYX_CMD_IPC_ENDPOINT_SET = 0x15,
  CBRYX_CMD_IPC_ENDPOINT_UNSET = 0x16,
  CBRYX_CMD_CH_INFO_GET = 0x17,
  CBRYX_CMD_CH_BUFFER_RECYCLE_MODE_SET = 0x18,
  CBRYX_CMD_CH_BUFFER_RECYCLE_START = 0x19,
  CBRYX_CMD_CH_BUFFER_RECYCLE_STOP = 0x1a,
  CBRYX_CMD_CH_BUFFER_RETURN = 0x1b,
  CBRYX_CMD_CH_BUFFER_POOL_CONFIG_GET = 0x1c,
  CBRYX_CMD_CH_BUFFER_POOL_CONFIG_SET = 0x1d,
  CBRYX_CMD_CH_DATA_FILE_LOAD = 0x1e,
  CBRYX_CMD_CH_PROPERTY_WRITE = 0x1f,
  CBRYX_CMD_CH_PROPERTY_READ = 0x20,
  CBRYX_CMD_TRACE_ENABLE = 0x21,
  CBRYX_CMD_RESOURCE_INFO_GET = 0x22,
  CBRYX_CMD_STATS_BUFFER_SIZE_GET = 0x23,
  CBRYX_CMD_SUSPEND = 0x24,
  CBRYX_CMD_DSID_SET = 0x25,
  CBRYX_CMD_MCACHE_SIZE_GET = 0x26,
  CBRYX_CMD_CH_ERROR_NOTIFICATION = 0x100,
  CBRYX_CMD_CH_POWER_CONTROL = 0x101,
  CBRYX_CMD_CH_SIGNPOST_NOTIFICATION = 0x102,
  CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP = 0x103,
  CBRYX_CMD_CH_RESET_NOTIFICATION = 0x104,
  CBRYX_CMD_LOAD_PROGRAM = 0x200,
  CBRYX_CMD_UNLOAD_PROGRAM = 0x201,
  CBRYX_CMD_CREATE_PROCESS = 0x202,
  CBRYX_CMD_TERMINATE_PROCESS = 0x203,
  CBRYX_CMD_PROCEDURE_CALL = 0x204,
  CBRYX_CMD_PROGRAM_EVENT = 0x300,
  CBRYX_CMD_USER_EVENT = 0x301,
  CBRYX_CMD_DBG_EVENT = 0x302,
  CBRYX_CMD_BACK_CHANNEL_RPC = 0x7000,
};

enum class Status : uint16_t {
  kDone = 0,
  kFailed = 1,
  kNotDone = 2,  ///< Not valid in the present state, or answered without action.
};

/// Program, process and procedure ids; this one means none, or a failure.
inline constexpr uint32_t ECBryxCmdId_Invalid = 0xFFFFFFFF;

using CommandHeader = vrn::wire::CommandHeader<Status>;
static_assert(sizeof(CommandHeader) == 8);

// RESET, SUSPEND, POWER_DOWN and the three TIMEPROFILE commands have no arguments.
using sCBryxCmdReset = CommandHeader;
using sCBryxCmdSuspend = CommandHeader;
using sCBryxCmdPowerDown = CommandHeader;
using sCBryxCmdTimeProfileStart = CommandHeader;
using sCBryxCmdTimeProfileStop = CommandHeader;
using sCBryxCmdTimeProfileShow = CommandHeader;

struct sCBryxCmdConfigGet {
  CommandHeader header;
  Le<uint32_t> timestamp_frequency;  ///< Time-code ticks a second, as a 32-bit product.
  Le<uint32_t> streams;
};
static_assert(sizeof(sCBryxCmdConfigGet) == 16);

using sCBryxCmdPrintEnable = vrn::wire::PrintEnableCommand<Status>;
static_assert(sizeof(sCBryxCmdPrintEnable) == 12);

using sCBryxCmdBuildInfo = vrn::wire::BuildInfoCommand<Status>;
static_assert(sizeof(sCBryxCmdBuildInfo) == 168);

struct sCBryxCmdFwRunMode {
  CommandHeader header;
  Le<uint16_t> mode;  ///< Printed only.
};

/// SET_BRYX_PMU_BASE, SET_BRYX_RPC_CHECK_CMD, RPC_ENABLE, DSID_SET, MCACHE_SIZE_GET and
/// UNLOAD_PROGRAM carry one word.
struct sCBryxCmdWord {
  CommandHeader header;
  Le<uint32_t> value;
};
static_assert(sizeof(sCBryxCmdWord) == 12);

struct sCBryxCmdPlatformInfo {
  CommandHeader header;
  Le<uint32_t> platform_id;
  Le<uint32_t> revision;
  std::byte reserved[32];
};
static_assert(sizeof(sCBryxCmdPlatformInfo) == 48);

struct sCBryxCmdPowerSupplyControl {
  CommandHeader header;
  Le<uint32_t> device_power;  ///< Printed only.
};
static_assert(sizeof(sCBryxCmdPowerSupplyControl) == 12);

/// IPC_ENDPOINT_SET and IPC_ENDPOINT_UNSET. The set always opens endpoint 0.
struct sCBryxCmdIpcEndpoint {
  CommandHeader header;
  Le<uint32_t> endpoint;
  Le<uint32_t> read_ring_address;
  Le<uint32_t> read_ring_length;
  Le<uint32_t> write_ring_address;
  Le<uint32_t> write_ring_length;
  Le<uint32_t> doorbell_register;
  Le<uint32_t> doorbell_bit;
};
static_assert(sizeof(sCBryxCmdIpcEndpoint) == 36);

/// CH_PROPERTY_WRITE, CH_PROPERTY_READ and CH_BUFFER_POOL_CONFIG_SET.
struct sCBryxCmdProperty {
  CommandHeader header;
  Le<uint32_t> channel;  ///< Not read.
  Le<uint32_t> id;       ///< Its second byte chooses the service.
  Le<uint32_t> value;
};
static_assert(sizeof(sCBryxCmdProperty) == 20);

struct sCBryxCmdTraceEnable {
  CommandHeader header;
  Le<uint32_t> mask;  ///< Bit t enables trace records of type t.
};
static_assert(sizeof(sCBryxCmdTraceEnable) == 12);

struct sCBryxCmdResourceInfo {
  CommandHeader header;
  Le<uint32_t> maxProgram;
  Le<uint32_t> maxProcess;
  Le<uint32_t> maxCallPerProcess;
  Le<uint32_t> maxRequestPerPriority;
  Le<uint32_t> maxProcPerProg;
};
static_assert(sizeof(sCBryxCmdResourceInfo) == 28);

struct sCBryxCmdStatsBufferSize {
  /// In `valid`: the low half of `dbg_events` is the event count.
  static constexpr uint32_t kCountValid = 1;

  CommandHeader header;
  Le<uint32_t> program_id;
  Le<uint32_t> size;  ///< The answer, in bytes; 0 for none.
  Le<uint64_t> log_events;
  Le<uint64_t> dbg_events;
  Le<uint32_t> valid;
  Le<uint32_t> reserved;
};
static_assert(sizeof(sCBryxCmdStatsBufferSize) == 40);

/// The older form, which always asks for the program's own event count.
struct sCBryxCmdStatsBufferSizeV0 {
  CommandHeader header;
  Le<uint32_t> program_id;
  Le<uint32_t> size;
};
static_assert(sizeof(sCBryxCmdStatsBufferSizeV0) == 16);

struct sCBryxCmdCreateProcess {
  CommandHeader header;
  Le<uint32_t> programId;
  Le<uint32_t> processId;  ///< The answer.
};
static_assert(sizeof(sCBryxCmdCreateProcess) == 16);

struct sCBryxCmdTerminateProcess {
  CommandHeader header;
  Le<uint32_t> programId;
  Le<uint32_t> processId;
};
static_assert(sizeof(sCBryxCmdTerminateProcess) == 16);

}  // namespace ombrel::wire
