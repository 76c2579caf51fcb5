// Messages of the media bus, each one record of an inter-processor ring. They carry no data, only
// references into blocks of host memory, which are known to both sides by the host's handle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

inline constexpr size_t kBusMaxMessageSize = 1024;
inline constexpr size_t kBusMaxBuffers = 8;
inline constexpr uint32_t kBusMarker = 0x5A5AF0F0;
inline constexpr uint16_t kBusNoAnswerTag = 0xFFFE;

/// Set in the handle of a block that the sender does not own but had from its peer.
inline constexpr uint32_t kBusPeerBlock = 0xFF000000;

enum class BusCommand : uint32_t { kHello = 0, kMap = 1, kUnmap = 2, kBuffers = 3 };
enum class BusStatus : uint16_t { kDone = 0, kCannotMap = 1, kNotMapped = 3 };

struct BusHeader {
  uint32_t reserved0;
  BusCommand command;
  uint32_t length;  ///< Of the whole message.
  uint32_t sequence;
  uint32_t reserved1[2];
  BusStatus status;
  uint16_t is_answer;
  uint32_t reserved2;
  uint32_t marker;
  uint16_t tag;  ///< Echoed in the answer.
  uint16_t reserved3;
  uint32_t reserved4;
};
static_assert(sizeof(BusHeader) == 44 && offsetof(BusHeader, status) == 24 &&
              offsetof(BusHeader, tag) == 36);

struct BusHello {
  BusHeader header;
  char text[32];
};
static_assert(sizeof(BusHello) == 76);

/// Map and unmap requests and their answers.
struct sCDMediaBusManagerEndPointRemapCmd {
  BusHeader header;
  uint32_t handle;
  uint64_t size;
};
static_assert(sizeof(sCDMediaBusManagerEndPointRemapCmd) == 56);

/// A buffer message. The payload, which is the business of the access point's users, follows.
struct [[gnu::packed, gnu::aligned(4)]] sCDMediaBusManagerEndPointSendBufMsgCmd {
  BusHeader header;
  uint32_t sapId;
  uint32_t bufNbr;
  uint32_t handle[kBusMaxBuffers];
  uint64_t offset[kBusMaxBuffers];
  uint64_t size[kBusMaxBuffers];
};
static_assert(sizeof(sCDMediaBusManagerEndPointSendBufMsgCmd) == 212 &&
              offsetof(sCDMediaBusManagerEndPointSendBufMsgCmd, offset) == 84);

inline constexpr size_t kBusMaxPayload =
    kBusMaxMessageSize - sizeof(sCDMediaBusManagerEndPointSendBufMsgCmd);

}  // namespace vrn::wire
