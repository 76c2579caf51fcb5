// The messages of the always-on link as the camera lays them out: the 40-byte header of format 7
// (the hub's message and report headers) and the payloads of the camera's requests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "zizov/wire/messages.h"

namespace motion_link {

inline constexpr size_t kHeaderSize = sizeof(SPUMessageHeader) + sizeof(SPUReportHeader);
static_assert(kHeaderSize == 40);

/// Byte offsets in a message of format 7.
inline constexpr size_t kTypeOffset = sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, type);
inline constexpr size_t kSequenceOffset =
    sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, argument);
inline constexpr size_t kTimeStampOffset =
    sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, timestamp);
inline constexpr size_t kLengthOffset =
    sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, length);
inline constexpr size_t kStatusOffset = kHeaderSize;         ///< A reply's i32 status.
inline constexpr size_t kReplyDataOffset = kHeaderSize + 4;  ///< What follows the status.
static_assert(kTypeOffset == 22 && kSequenceOffset == 24 && kTimeStampOffset == 26);

/// Of format 6: type, 8-bit sequence, the sample, and a trailing CRC-16/MODBUS.
inline constexpr size_t kLegacyTypeOffset = 3, kLegacySequenceOffset = 7, kLegacySampleOffset = 8;

/// The class nibble of byte 21.
enum MessageClass : uint8_t { kClassData = 0, kClassRequest = 1, kClassReply = 2 };

inline constexpr uint32_t kMaxReplySize = 256;
inline constexpr uint32_t kMotionRateProperty = 213;

/// A message of format 7: header and payload.
template <size_t kPayload>
struct Message {
  SPUMessageHeader message;
  SPUReportHeader report;
  std::byte payload[kPayload];
};

/// Fills the header of a camera request or message.
template <size_t kPayload>
Message<kPayload> MakeMessage(uint16_t type, MessageClass kind, uint16_t sequence,
                              uint32_t payloadLength, uint32_t maxReply) {
  Message<kPayload> m{};
  m.message.format = SPUMessageHeader::kFormat;
  m.report.length = payloadLength;
  m.report.version = 0;
  m.report.flags = static_cast<uint8_t>(kind << 4);
  m.report.type = type;
  m.report.argument = sequence;
  m.report.max_reply_length = maxReply;
  return m;
}

/// Payload of types 4 and 10.
struct MotionRateRequest {
  base::Le<uint32_t> zero;
  base::Le<uint32_t> property;  ///< kMotionRateProperty.
  base::Le<uint32_t> rate;      ///< Type 4 only; type 10 leaves it 0.
};
static_assert(sizeof(MotionRateRequest) == 12);

/// `sAopIspI2CMsg`, the payload of types 32 and 33.
struct sAopIspI2CMsg {
  static constexpr uint32_t kPassedFlags = 0x303;  ///< Bits 0-1 and 8-9.
  static constexpr size_t kMaxData = 128;
  static constexpr uint32_t kReadLength = 13, kWriteLength = 141;

  base::Le<uint32_t> zero;
  base::Le<uint32_t> flags;
  uint8_t bus;
  uint8_t address;  ///< Seven bits.
  base::Le<uint16_t> reg;
  uint8_t count;
  uint8_t data[kMaxData];  ///< A write's; the rest zero.
};
static_assert(sizeof(sAopIspI2CMsg) == 141);

/// Payload of type 196.
struct HalvexMessage {
  base::Le<uint64_t> time;  ///< The camera's system counter, µs.
  base::Le<uint16_t> two;
  uint8_t first;
  uint8_t second;
  base::Le<uint32_t> third;
};
static_assert(sizeof(HalvexMessage) == 16);

}  // namespace motion_link
