// The opcodes and properties that all services share. Each service numbers its own from 32 up.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace spu::opcode {

inline constexpr uint32_t kPing = 0;
inline constexpr uint32_t kGetReportDescriptor = 1;
inline constexpr uint32_t kReadRegisters = 2, kWriteRegisters = 3;  ///< wire::RegisterAccess
inline constexpr uint32_t kSetProperty = 4;                         ///< u32 key, then the value.
inline constexpr uint32_t kGetReport = 6, kSetReport = 7;  ///< The report's selector, then data.
inline constexpr uint32_t kGetProperty = 10;               ///< u32 key.
inline constexpr uint32_t kSetNamedProperty = 16;          ///< wire::NamedValue, name, value.
inline constexpr uint32_t kGetNamedProperty = 17;          ///< u64 client id, then the name.
inline constexpr uint32_t kAttachClient = 25;              ///< wire::AttachClient
inline constexpr uint32_t kDetachClient = 26;              ///< u64 client id.

/// From here up opcodes are the hub's own: a peer cannot send them.
inline constexpr uint32_t kFirstInternal = 256;

inline constexpr uint32_t kEndpointAttached = 256;
inline constexpr uint32_t kInit = 257, kProbe = 258, kStart = 259, kSystemReady = 260;
inline constexpr uint32_t kBroadcast = 261;
inline constexpr uint32_t kAnnounce = 262;
inline constexpr uint32_t kEndpointState = 264, kEndpointConnected = 265;
inline constexpr uint32_t kRawReport = 266;
inline constexpr uint32_t kLinkMessage = 267;  ///< The bytes of a single-service link's message.
/// The input is one record of a peer's message: report header, then payload.
inline constexpr uint32_t kInboundData = 274, kInboundReply = 275;
inline constexpr uint32_t kAddEventSource = 277, kRemoveEventSource = 278;
inline constexpr uint32_t kNotify = 288, kNotifyWithReply = 289;

/// The internal opcodes whose input is a peer's bytes, and no pointer of the hub's.
constexpr bool CarriesPeerBytes(uint32_t code) {
  return code == kLinkMessage || code == kInboundData || code == kInboundReply;
}

}  // namespace spu::opcode

namespace spu::property {

inline constexpr uint32_t kTag = 48;       ///< u32: the tag of the service's row.
inline constexpr uint32_t kLock = 53;      ///< u32: non-zero takes the service out of use.
inline constexpr uint32_t kIdentity = 69;  ///< wire::Identity

}  // namespace spu::property

namespace spu::wire {

/// A service's index is this plus its row in the service table.
inline constexpr uint32_t kFirstServiceIndex = 0x10000000;

struct NamedValue {
  base::Le<uint64_t> client_id;
  base::Le<uint32_t> name_length;
};
static_assert(sizeof(NamedValue) == 12);

struct AttachClient {
  static constexpr uint32_t kWithPingPongBuffer = 0;

  base::Le<uint64_t> client_id;
  base::Le<uint32_t> kind;
  base::Le<uint64_t> address;
  base::Le<uint32_t> size;
  base::Le<uint32_t> block_size;  ///< The largest sample block that the client expects.
};
static_assert(sizeof(AttachClient) == 28);

/// A ping-pong buffer is a control block and two halves. The control block's first u32 is the
/// offset of the half written last; a half holds this header and then the data.
struct PingPongBlock {
  static constexpr uint64_t kControlSize = 64, kAlignment = 64;

  base::Le<uint64_t> timestamp;
  base::Le<uint32_t> length;
};
static_assert(sizeof(PingPongBlock) == 12);

/// The data of a write follows.
struct RegisterAccess {
  static constexpr uint8_t kMaxLength = 128;

  base::Le<uint16_t> address;
  uint8_t length;
};
static_assert(sizeof(RegisterAccess) == 3);

struct Identity {
  std::byte driver[24];
  char name[8];  ///< Not terminated when it fills the field.
};
static_assert(sizeof(Identity) == 32);

}  // namespace spu::wire
