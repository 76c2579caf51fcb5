// The messages of the camera's links as the hub writes and reads them, from the wire tables alone:
// on a ring of format 7 a message is the 40-byte header (the hub's message header, format 2, then
// one report header) and its payload; on a ring of format 6 it is the older layout, type at byte 3,
// an 8-bit sequence at byte 7, the sample from byte 8 and a trailing CRC-16/MODBUS (reflected
// polynomial 0xA001, initial 0xFFFF, no final XOR) over every byte before it, from a table of the
// rig's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zizov/wire/messages.h"

namespace rig::hub {

/// The 40 bytes before a format-7 payload.
struct MessageHeader {
  SPUMessageHeader message;
  SPUReportHeader report;
};
static_assert(sizeof(MessageHeader) == 40 && offsetof(MessageHeader, report) == 16);

/// What a message says, either layout.
struct Message {
  uint16_t type = 0;
  spu::ReportClass report_class = spu::ReportClass::kData;
  uint16_t sequence = 0;
  uint64_t timestamp = 0;  ///< Bytes 26-33 of a format-7 message.
  uint32_t max_reply = 0;
  std::vector<std::byte> payload;
};

/// A format-7 message.
std::vector<std::byte> Encode(const Message& message);
/// A format-6 message of `type` with an 8-bit sequence, the payload and its CRC.
std::vector<std::byte> EncodeLegacy(uint8_t type, uint8_t sequence,
                                    std::span<const std::byte> payload);
/// A format-7 message as the camera wrote it; nothing when it is shorter than its header says.
std::optional<Message> Decode(std::span<const std::byte> bytes);

uint16_t Crc16Modbus(std::span<const std::byte> bytes);

}  // namespace rig::hub
