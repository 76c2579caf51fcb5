// The mailbox protocol of a host endpoint, and the records of the rings that it sets up.
//
// The hub asks for one allocation and places in it, in this order: the batch ring (optional), the
// inbound ring and the outbound ring.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "vrn/wire/ring.h"

namespace spu::wire {

enum class MailboxType : uint8_t {
  // To the host.
  kHello = 0x80,
  kDoorbell = 0x85,  ///< The payload is a doorbell_reason, or the index of a waking report.
  kHostOnAcknowledged = 0x86,
  kHostOffAcknowledged = 0x87,
  kAllocate = 0x89,
  kInboundPlaced = 0x8A,
  kOutboundPlaced = 0x8B,
  kBatchPlaced = 0x8C,
  // From the host.
  kHelloAcknowledged = 0xA0,
  kAllocated = 0xA1,  ///< The payload is the allocation's physical address.
  kHostDoorbell = 0xA2,
  kHostOn = 0xA3,
  kHostOff = 0xA4,
  kHandshakeStep = 0xA5,
};

namespace mailbox {
inline constexpr base::Field kType{.shift = 48, .width = 8};
inline constexpr base::Field kPayload{.shift = 0, .width = 48};
inline constexpr uint64_t kHelloPayload = 8;

/// The payload of kAllocate and of the three placements.
inline constexpr base::Field kRegionOffset{.shift = 32, .width = 16};
inline constexpr base::Field kRegionSize{.shift = 16, .width = 16};
inline constexpr uint64_t kRegionUnit = 64, kRegionMark = 0xCAFE;

constexpr uint64_t Word(MailboxType type, uint64_t payload = 0) {
  return kType.of(type) | kPayload.of(payload);
}
}  // namespace mailbox

namespace doorbell_reason {
inline constexpr uint32_t kNewReports = 0, kAboveHalfFull = 2;
}

/// Word 0 of the ring records that the hub writes. Word 2 is the key of the service.
inline constexpr uint32_t kRingTag = 0x20504F41;
/// In word 3.
inline constexpr base::Bit kRingRecordUrgent{2};

struct HostEndpoint {
  uint8_t number;  ///< On the mailbox.
  const char* name;
};

inline constexpr HostEndpoint kHostEndpoints[] = {
    {6, "misc"},
    {7, "accel"},
    {8, "gyro"},
    {9, "compass"},
    {10, "pressure"},
    {11, "aggregate1"},
    {12, "tza"},
    {13, "devmotion"},
    {14, "aop-audio"},
    {15, "profile"},
    {16, "prox"},
    {17, "als"},
    {18, "aop-voicetrigger"},
    {19, "aggregate2"},
    {20, "log"},
    {21, "ttw"},
    {22, "zerith"},
    {23, "devmotion6"},
    {24, "devmotion10"},
    {25, "zerith-supervisor"},
};

}  // namespace spu::wire
