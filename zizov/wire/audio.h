// What the host and the audio controller "aop-audio" exchange on endpoint 14: the command codes and
// their records, the audio packet and the records of live audio and of the history.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::audio {

/// The service opcodes of the controller.
namespace command {
inline constexpr uint16_t kSubPacket = 0x20, kSignalPollet = 0x21, kClientPowerRequest = 0x25,
                          kClientPlayHapticRequest = 0x26;
}

/// The sub-commands of command 0x20.
namespace sub_command {
inline constexpr uint32_t kPing = 0xC3000000, kGetDeviceId = 0xC3000001, kDeviceAttach = 0xC3000002,
                          kDeviceDetach = 0xC3000003, kDeviceGetProperty = 0xC3000004,
                          kDeviceSetProperty = 0xC3000005, kRegisterAccess = 0xC3000006,
                          kDebug = 0xC3000007;
}

/// The head of command 0x20; the sub-command's payload follows.
struct SubPacket {
  base::Le<uint32_t> reserved0;
  base::Le<uint32_t> code;
  std::byte reserved1[20];
  base::Le<uint32_t> size;  ///< Of the whole sub-packet, this head included.
  base::Le<uint32_t> reserved2;
};
static_assert(sizeof(SubPacket) == 36 && offsetof(SubPacket, size) == 28);

/// The payload of kRegisterAccess, up to its address: `address_size` bytes of address follow,
/// then a 32-bit data size, then the data of a write.
struct RegisterAccess {
  base::Le<uint32_t> node;
  uint8_t address_size;  ///< 1, 2, 4 or 8.
  uint8_t reserved0;
  uint8_t direction;  ///< 0 reads.
  std::byte reserved1[4];
};
static_assert(sizeof(RegisterAccess) == 11);

/// Command 0x25, to a chain.
struct ClientPowerRequest {
  base::Le<uint32_t> target;  ///< The chain's identifier.
  base::Le<uint32_t> client;  ///< Carried into profiling.
  std::byte reserved0[12];
  base::Le<uint32_t> state;  ///< Requested node state, a four-character code.
  std::byte reserved1[8];
  /// Called when the request is finished. Only a caller inside the hub may set it: from the host
  /// it is ignored.
  base::Le<uint64_t> completion;
  std::byte reserved2[8];
};
static_assert(sizeof(ClientPowerRequest) == 48 && offsetof(ClientPowerRequest, state) == 20 &&
              offsetof(ClientPowerRequest, completion) == 32);

/// Command 0x26; the rest belongs to the target node.
struct ClientPlayHapticRequest {
  base::Le<uint32_t> target;
  std::byte body[44];
};
static_assert(sizeof(ClientPlayHapticRequest) == 48);

inline constexpr uint32_t kPacketAudio = 1, kPacketWake = 2;
/// Asks the voice trigger to restart its detector from a clean state.
inline constexpr uint32_t kPacketResetAndRestart = 4;

/// Heads every block of audio that leaves the graph.
struct AudioPacketHeader {
  base::Le<uint32_t> source;  ///< Identifier of the node.
  base::Le<uint32_t> type;
  base::Le<uint32_t> sequence;
  base::Le<uint32_t> flags;
  base::Le<uint64_t> timestamp;  ///< µs, always-on time.
  base::Le<uint32_t> checksum;   ///< XOR of the payload's whole 32-bit words.
  base::Le<uint32_t> length;     ///< Payload and this header.
  base::Le<uint32_t> reserved;
};
static_assert(sizeof(AudioPacketHeader) == 36 && offsetof(AudioPacketHeader, length) == 28);

/// Report type 238, live: this head, then the audio packet.
struct LiveRecordHead {
  base::Le<uint64_t> timestamp;
  base::Le<uint64_t> position;  ///< Bytes: sample time × frame size.
  base::Le<uint32_t> length;    ///< Of the packet, plus 20.
};
static_assert(sizeof(LiveRecordHead) == 20);

/// Report type 238 in answer to the host's wake: this head, then the history oldest first.
struct HistoryHead {
  base::Le<uint64_t> timestamp;  ///< Of the newest block.
  base::Le<uint64_t> position;   ///< Bytes, of the newest block.
  base::Le<uint32_t> length;     ///< History bytes, plus 20.
};
static_assert(sizeof(HistoryHead) == 20);

inline constexpr uint16_t kReportAudio = 238, kReportWake = 32;

}  // namespace spu::audio
