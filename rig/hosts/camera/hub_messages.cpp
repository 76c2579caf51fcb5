/*
 * Converts hub messages to and from bytes in two framings. Encode and Decode use a fixed header
 * followed by the payload, with the length in the header; EncodeLegacy uses an eight-byte prefix
 * and closes with a checksum from Crc16Modbus.
 */
#include "rig/hosts/camera/hub_messages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/wire.h"

namespace rig::hub {
namespace {

constexpr size_t kLegacyTypeByte = 3, kLegacySequenceByte = 7, kLegacyPayload = 8;

// Holds the effect of eight shifts for each byte value, worked out at compile time. Bits leave
// from the low end, so the polynomial is in reflected form; entry 1 becomes 0xC0C1.
constexpr std::array<uint16_t, 256> kModbusTable = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    table[byte] = crc;
  }
  return table;
}();

}  // namespace

// The register starts at 0xFFFF, which is also the result for empty input.
uint16_t Crc16Modbus(std::span<const std::byte> bytes) {
  uint16_t crc = 0xFFFF;
  for (const std::byte byte : bytes) {
    crc = static_cast<uint16_t>((crc >> 8) ^
                                kModbusTable[(crc ^ std::to_integer<uint8_t>(byte)) & 0xFF]);
  }
  return crc;
}

std::vector<std::byte> Encode(const Message& message) {
  MessageHeader header{};
  header.report.length = static_cast<uint32_t>(message.payload.size());
  header.report.flags = static_cast<uint8_t>(SPUReportHeader::kClass.of(message.report_class));
  header.report.type = message.type;
  header.report.argument = message.sequence;
  header.report.timestamp = message.timestamp;
  header.report.max_reply_length = message.max_reply;
  std::vector<std::byte> bytes(sizeof header + message.payload.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  std::ranges::copy(message.payload, bytes.begin() + sizeof header);
  return bytes;
}

std::vector<std::byte> EncodeLegacy(uint8_t type, uint8_t sequence,
                                    std::span<const std::byte> payload) {
  std::vector<std::byte> bytes(kLegacyPayload + payload.size() + sizeof(uint16_t));
  bytes[kLegacyTypeByte] = std::byte{type};
  bytes[kLegacySequenceByte] = std::byte{sequence};
  std::ranges::copy(payload, bytes.begin() + kLegacyPayload);
  // The checksum covers everything before it, prefix included, and goes out low byte first. A
  // payload of 3 bytes makes 13 in all, with the checksum over bytes 0 to 10 and stored at 11 and
  // 12.
  const size_t crc_at = bytes.size() - sizeof(uint16_t);
  const uint16_t crc = Crc16Modbus(std::span(bytes).first(crc_at));
  bytes[crc_at] = std::byte{static_cast<uint8_t>(crc & 0xFF)};
  bytes[crc_at + 1] = std::byte{static_cast<uint8_t>(crc >> 8)};
  return bytes;
}

std::optional<Message> Decode(std::span<const std::byte> bytes) {
  if (bytes.size() < sizeof(MessageHeader)) return std::nullopt;
  MessageHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const size_t length = header.report.length;
  // The first size test keeps this subtraction from wrapping. Bytes beyond the stated length are
  // accepted and ignored.
  if (bytes.size() - sizeof header < length) return std::nullopt;
  Message message{.type = header.report.type,
                  .report_class = header.report.report_class(),
                  .sequence = header.report.argument,
                  .timestamp = header.report.timestamp,
                  .max_reply = header.report.max_reply_length};
  const auto payload = bytes.subspan(sizeof header, length);
  message.payload.assign(payload.begin(), payload.end());
  return message;
}

}  // namespace rig::hub
