// What the hub and the system management controller exchange on the "smc" endpoint, and the record
// through which the host places that endpoint's buffers and doorbell.
//
// Every message is a report header and a payload: a key request (the command, then the value to
// write), the controller's reply to it, or one of its events, whose kind is the report type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::smc {

/// Keys are four characters, the first in the most significant byte.
constexpr uint32_t KeyCode(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

inline constexpr uint32_t kAcknowledgeKey = KeyCode("okgo");

namespace report_type {
inline constexpr uint16_t kKeyRequest = 32, kAcknowledgement = 33;
inline constexpr uint16_t kCharger = 232, kEndpointReady = 233, kPowerNotice = 236;
}  // namespace report_type

enum class Operation : uint8_t { kReadKey = 0x10, kWriteKey = 0x11 };

/// Follows the report header of a key request or an acknowledgement; the value to write follows.
struct Command {
  Operation operation;
  uint8_t reserved0 = 0;
  uint8_t length;  ///< Of the value.
  uint8_t reserved1 = 0;
  base::Le<uint32_t> key;
};
static_assert(sizeof(Command) == 8 && offsetof(Command, key) == 4);

/// Begins the payload of the reply to a key request; the value read follows.
struct ReplyHead {
  uint8_t result;  ///< 0 for success.
  uint8_t reserved0;
  uint8_t length;  ///< Of the value.
  std::byte reserved1[5];
};
static_assert(sizeof(ReplyHead) == 8);

/// kCharger's payload.
struct [[gnu::packed]] ChargerInfo {
  base::Le<uint64_t> first;
  base::Le<uint64_t> second;
  uint8_t charge_path;
};
static_assert(sizeof(ChargerInfo) == 17);

/// kPowerNotice's payload.
struct PowerNotice {
  base::Le<uint16_t> kind;
  uint8_t state;
};
static_assert(sizeof(PowerNotice) == 3);

/// Property 209 of "smc-control", both ways. From the host the doorbell and the interrupt; from the
/// hub the built-in buffers. "Transmit" is what the hub writes.
struct LinkRecord {
  std::byte reserved0[8];
  base::Le<uint64_t> doorbell_address;
  base::Le<uint32_t> doorbell_value;
  std::byte reserved1[4];
  base::Le<uint64_t> transmit_address;
  base::Le<uint32_t> transmit_size;
  std::byte reserved2[16];
  base::Le<uint32_t> interrupt;  ///< Low ten bits: the external line of the controller's doorbell.
  base::Le<uint64_t> receive_address;
  base::Le<uint32_t> receive_size;
  std::byte reserved3[4];
};
static_assert(sizeof(LinkRecord) == 72 && offsetof(LinkRecord, transmit_address) == 24 &&
              offsetof(LinkRecord, interrupt) == 52 && offsetof(LinkRecord, receive_size) == 64);

namespace property {
/// "smc-control": start (and power) the endpoint; place it; set a remote GPIO.
inline constexpr uint32_t kStart = 208, kLink = 209, kRemoteGpio = 210;
}  // namespace property

/// Property 210's value.
struct [[gnu::packed]] RemoteGpio {
  base::Le<uint32_t> value;
  base::Le<uint16_t> selector;
  std::byte reserved[2];
};
static_assert(sizeof(RemoteGpio) == 8);

/// The page of the controller's doorbell registers.
inline constexpr uint64_t kDoorbellPage = 0x2'3E43'0000;
inline constexpr uint64_t kDoorbellPageSize = 0x1000;

}  // namespace spu::smc
