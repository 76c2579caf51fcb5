// The camera firmware's own records to the host, on the host channel "IO_T2H": notifications,
// trace batches, memory-cache requests and remote procedures. Each is a command record in shared
// memory that the host answers in place; the firmware clears a record before it fills it, so the
// bytes that no field names are 0 as sent (the trace batch alone is never cleared).
// Records may lie at any address, so their fields have no alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_FRAMEDONE_TIMEOUT and CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED: the caller's id word
/// (the id in its low half, status 0 above it) and a value, the channel.
struct sControllerNotification {
  Le<uint32_t> host_word;
  Le<uint32_t> id_word;
  Le<uint32_t> value;
};
static_assert(sizeof(sControllerNotification) == 12 &&
              offsetof(sControllerNotification, value) == 8);

/// CISP_CMD_CH_ERROR_NOTIFICATION.
struct sErrorNotification {
  CommandHeader header;
  Le<uint32_t> channel;
  Le<uint32_t> code;
  Le<uint32_t> value;
};
static_assert(sizeof(sErrorNotification) == 20);

/// CISP_CMD_CH_POWER_CONTROL.
struct sPowerControl {
  static constexpr base::Bit kOn{0};

  CommandHeader header;
  Le<uint32_t> reserved;
  Le<uint32_t> state;
};
static_assert(sizeof(sPowerControl) == 16 && offsetof(sPowerControl, state) == 12);

/// CISP_CMD_CH_SIGNPOST_NOTIFICATION: one trace record, only ever sent inside a batch. Bytes that
/// no field names are never written.
struct sTraceRecord {
  static constexpr base::Field kKind{.shift = 0, .width = 8};
  static constexpr base::Field kGroup{.shift = 8, .width = 8};

  std::byte unwritten0[4];
  Le<uint16_t> id;
  std::byte unwritten1[6];
  Le<uint16_t> kind_group;
  std::byte unwritten2[2];
  Le<uint32_t> event;
  Le<uint32_t> values[3];
  Le<uint64_t> time_code;          ///< ISP time code.
  Le<uint64_t> system_counter_us;  ///< The 24 MHz system counter in microseconds.
};
static_assert(sizeof(sTraceRecord) == 48 && offsetof(sTraceRecord, kind_group) == 12 &&
              offsetof(sTraceRecord, event) == 16 && offsetof(sTraceRecord, time_code) == 32 &&
              offsetof(sTraceRecord, system_counter_us) == 40);

/// CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP: always sent whole, whatever the count. Bytes 0-3 and
/// 6-11, and those behind the last record, are not written.
struct sTraceBatch {
  static constexpr size_t kCapacity = 64;

  std::byte unwritten0[4];
  Le<uint16_t> id;
  std::byte unwritten1[6];
  Le<uint32_t> count;  ///< 1 to 64.
  sTraceRecord records[kCapacity];
};
static_assert(sizeof(sTraceBatch) == 3088 && offsetof(sTraceBatch, records) == 16);

/// The memory-cache streams that the host backs for the firmware.
enum eCIspMCacheStreamID : uint32_t {
  kMCacheStream0 = 0,
  kMCacheStreamTiles = 1,  ///< The colour back end's tile buffers.
  kMCacheStreamMbnr = 2,   ///< The multi-band noise reduction's side-by-side buffers.
  kMCacheStream3 = 3,
  kMCacheStream4 = 4,
  kMCacheStreamCount = 5,
};

/// CISP_CMD_MCACHE_REQUEST; the host fills in the answer.
struct sMCacheRequest {
  static constexpr uint32_t kMaxDataStreams = 3;

  CommandHeader header;
  Le<uint32_t> stream;
  Le<uint32_t> requested;                      ///< Bytes.
  Le<uint32_t> granted;                        ///< Bytes.
  Le<uint32_t> data_stream_count;              ///< Its low byte: at most 3.
  Le<uint32_t> data_streams[kMaxDataStreams];  ///< The low byte of each.
};
static_assert(sizeof(sMCacheRequest) == 36 && offsetof(sMCacheRequest, data_streams) == 24);

/// CISP_CMD_MCACHE_UPDATE.
struct sMCacheUpdate {
  CommandHeader header;
  Le<uint32_t> stream;
  Le<uint32_t> requested;
  Le<uint32_t> granted;
};
static_assert(sizeof(sMCacheUpdate) == 20);

/// CISP_CMD_MCACHE_RELEASE.
struct sMCacheRelease {
  CommandHeader header;
  Le<uint32_t> stream;
};
static_assert(sizeof(sMCacheRelease) == 12);

/// Sub-commands of CISP_CMD_BACK_CHANNEL_RPC: the file requests that the back channel builds
/// itself, and the remote executions that the focus filters ask for.
enum eCIspCmdBackChannelRPCSubCmd : uint32_t {
  kRPCFileInfo = 4,
  kRPCFileRead = 5,
  kRPCFileWrite = 6,
  /// A pixel-engine update with one, two or four input planes, then its working record.
  kRPCPixelEngineOneInput = 14,
  kRPCPixelEngineTwoInputs = 15,
  kRPCPixelEngineFourInputs = 17,
  /// The blur metric on its working record and three pyramid levels.
  kRPCBlurMetric = 18,
};

/// The host's verdict on a remote procedure, in `sBackChannelRPC::status`.
enum eCIspCmdBackChannelGenericRemoteProcedureExeStatus : uint32_t {
  kRPCExeSuccess = 0,
  kRPCExeTimeout = 1,
  kRPCExeNoResource = 2,
  kRPCExeParameter = 3,
  kRPCExeFileAccess = 4,
  kRPCExeOthers = 5,
  kRPCExeIspTearDown = 6,  ///< The host is tearing the ISP down: send no more.
  kRPCExeLastFailure = kRPCExeIspTearDown,
};

/// The remote requests that the host serves, in the word of CISP_CMD_RPC_ENABLE: 0 serves none.
namespace rpc_enable {
inline constexpr base::Bit kBlurMetric{18};
/// The pixel engine runs remotely only when all four are set.
inline constexpr base::Field kPixelEngine{.shift = 14, .width = 4};
inline constexpr uint32_t kPixelEngineAll = 0xF;
}  // namespace rpc_enable

/// A buffer of a remote procedure. Buffers lie below 4 GiB.
struct sBackChannelRPCEntry {
  Le<uint32_t> address_low;
  Le<uint32_t> address_high;  ///< 0.
  Le<uint32_t> size;
  Le<uint32_t> attributes;  ///< Passed through from the request.
};
static_assert(sizeof(sBackChannelRPCEntry) == 16);

/// CISP_CMD_BACK_CHANNEL_RPC.
struct sBackChannelRPC {
  static constexpr uint32_t kMaxEntries = 8;

  CommandHeader header;
  Le<uint32_t> one;  ///< 1.
  Le<uint32_t> sub_command;
  std::byte reserved0[8];
  Le<uint32_t> status;  ///< eCIspCmdBackChannelGenericRemoteProcedureExeStatus, by the host.
  std::byte reserved1[36];
  Le<uint32_t> entry_count;  ///< 0 to 8.
  sBackChannelRPCEntry entries[kMaxEntries];
};
static_assert(sizeof(sBackChannelRPC) == 196 && offsetof(sBackChannelRPC, status) == 24 &&
              offsetof(sBackChannelRPC, entry_count) == 64 &&
              offsetof(sBackChannelRPC, entries) == 68);

/// The file area of a file request: the first entry of its remote procedure.
struct sCIspCmdBackChannelDbgRPCFileInfo {
  static constexpr uint32_t kMaxName = 192;

  char name[kMaxName];  ///< `name_length` bytes, no terminator needed.
  Le<uint32_t> name_length;
  /// Read: the file offset. Write: the byte count. Information: the file's size, as answered.
  Le<uint32_t> word196;
  /// Read: the byte count. Write: the append flag (0 or 1).
  Le<uint32_t> word200;
  Le<uint32_t> result;  ///< 0: success.
};
static_assert(sizeof(sCIspCmdBackChannelDbgRPCFileInfo) == 208 &&
              offsetof(sCIspCmdBackChannelDbgRPCFileInfo, name_length) == 192 &&
              offsetof(sCIspCmdBackChannelDbgRPCFileInfo, result) == 204);

/// The back channel's shared block: the remote-procedure record, then the file area at 256.
inline constexpr size_t kBackChannelBlockSize = 464;
inline constexpr size_t kBackChannelFileAreaOffset = 256;
static_assert(kBackChannelFileAreaOffset + sizeof(sCIspCmdBackChannelDbgRPCFileInfo) ==
              kBackChannelBlockSize);

/// The largest answer that the host can give to any of these records.
inline constexpr uint32_t kBackChannelMaxReply = sizeof(sTraceBatch);

}  // namespace q6isp::wire
