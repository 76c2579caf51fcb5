// The messages of the always-on link as the camera lays them out: the 40-byte header of format 7
// (the hub's message and report headers) and the payloads of the camera's requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wire.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "zizov/wire/messages.h"

namespace motion_link {

inline constexpr size_t kHeaderSize = sizeof(SPUMessageHeader) + sizeof(SPUReportHeader);
static_assert(kHeaderSize == 40);

/// Byte offsets in a message of format 7: type at 22, sequence at 24, time stamp at 26.
static_assert(sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, type) == 22 &&
              sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, argument) == 24 &&
              sizeof(SPUMessageHeader) + offsetof(SPUReportHeader, timestamp) == 26);
inline constexpr size_t kStatusOffset = kHeaderSize;         ///< A reply's i32 status.
inline constexpr size_t kReplyDataOffset = kHeaderSize + 4;  ///< What follows the status.
/// The bytes a reply must hold for its status, and a rate reply for its rate too.
inline constexpr size_t kStatusEnd = kReplyDataOffset, kRateReplyEnd = kReplyDataOffset + 4;

/// The leading bytes of a received message of format 7 as the camera reads them: the header, and
/// in a reply the status and the word after it (a rate reply's rate). What a short message lacks
/// reads as zero.
struct Received {
  SPUMessageHeader message;
  SPUReportHeader report;
  base::Le<int32_t> status;  ///< 0 = success.
  base::Le<uint32_t> word;
};
static_assert(offsetof(Received, status) == kStatusOffset &&
              offsetof(Received, word) == kReplyDataOffset);

[[nodiscard]] inline Received HeaderOf(const std::byte* message) {
  Received received;
  std::memcpy(&received, message, sizeof received);
  return received;
}

/// A ping is answered with the whole message its header describes, so it must hold the payload
/// that header claims; the claim is widened so that no length wraps.
[[nodiscard]] inline uint64_t PingBytesRead(const Received& header) {
  return kHeaderSize + uint64_t{header.report.length};
}

/// Writes `header` back over the first bytes of `message`.
inline void PutHeader(std::byte* message, const SPUMessageHeader& header,
                      const SPUReportHeader& report) {
  std::memcpy(message, &header, sizeof header);
  std::memcpy(message + sizeof header, &report, sizeof report);
}

/// A sample's four floats x, y, z, w as the record's (w, x, y, z) doubles.
inline _sQuaternion Widened(const base::Le<float> (&q)[4]) {
  return {static_cast<double>(float{q[3]}), static_cast<double>(float{q[0]}),
          static_cast<double>(float{q[1]}), static_cast<double>(float{q[2]})};
}

/// Of format 6: type, 8-bit sequence, the sample, and a trailing CRC-16/MODBUS.
inline constexpr size_t kLegacyTypeOffset = 3, kLegacySequenceOffset = 7, kLegacySampleOffset = 8;
inline constexpr size_t kLegacyCrcSize = 2;

/// A sample's own length is its byte 1; every sample holds at least the fields up to byte 77.
inline constexpr size_t kSampleLengthOffset = 1, kShortestSample = 78;

/// The bytes of the sample at `at` that a message of `length` bytes holds before its `trailer`:
/// its own length (at least the shortest sample's), or 0 when the message is too short for it.
[[nodiscard]] inline size_t SampleIn(const std::byte* message, size_t length, size_t at,
                                     size_t trailer) {
  if (length < at + kSampleLengthOffset + 1 + trailer) return 0;
  const size_t own = std::to_integer<uint8_t>(message[at + kSampleLengthOffset]);
  const size_t sample = own > kShortestSample ? own : kShortestSample;
  return at + sample + trailer <= length ? sample : 0;
}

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

}  // namespace motion_link
