// What the camera processor and the hub exchange on their three links, and how the host places the
// links' rings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::camera_link {

enum class Link : uint32_t { kMotion = 0, kControl = 1, kFaceDepth = 2 };

/// property 211. Sent through "tilvarcontrol", the first word selects the link.
struct IspRingConfig {
  base::Le<uint32_t> link;
  base::Le<uint32_t> reserved0;
  base::Le<uint64_t> doorbell_address;  ///< In the camera's doorbell page.
  base::Le<uint32_t> doorbell_value;
  base::Le<uint32_t> reserved1;
  base::Le<uint64_t> outbound_address;  ///< Ring A: the hub writes it.
  base::Le<uint32_t> outbound_size;
  std::byte reserved2[16];
  base::Le<uint32_t> interrupt;        ///< Of the camera's doorbell towards the hub; low ten bits.
  base::Le<uint64_t> inbound_address;  ///< Ring B: the camera writes it.
  base::Le<uint32_t> inbound_size;
  base::Le<uint32_t> reserved3;
};
static_assert(sizeof(IspRingConfig) == 72 && offsetof(IspRingConfig, interrupt) == 52);

/// property 208 and the others that "tilvarcontrol" passes on: the link, then the value.
struct LinkValue {
  base::Le<uint32_t> link;
  base::Le<uint32_t> value;
};

/// property 83
struct Latency {
  base::Le<uint32_t> count;
  base::Le<uint32_t> minimum;
  base::Le<uint32_t> maximum;
};
static_assert(sizeof(Latency) == 12);

/// The answer of command 27.
struct PingRecord {
  base::Le<uint64_t> sent;
  base::Le<uint64_t> camera_time;
  base::Le<uint64_t> arrived;
  uint8_t pending;
  uint8_t length;
  std::byte data[63];
  std::byte reserved[7];
};
static_assert(sizeof(PingRecord) == 96);

/// Type 234, from what "isphalvex" is notified of.
struct ScannerState {
  base::Le<uint64_t> time;
  base::Le<uint16_t> value;
  std::byte reserved0[4];
  uint8_t kind;
  uint8_t detail;
  std::byte reserved1[8];
};
static_assert(sizeof(ScannerState) == 24 && offsetof(ScannerState, kind) == 14);

/// Type 196 on the face-depth link, the camera's projector to the presence scanner: its state
/// and the phase of its session (0 stopped, 1 announced with the frame period as value, 2 the
/// window closes, 3 the window opens for value µs).
struct ProjectorSignal {
  base::Le<uint64_t> time;  ///< The camera's system counter, µs.
  base::Le<uint16_t> two;
  uint8_t state;
  uint8_t phase;
  base::Le<uint32_t> value;
};
static_assert(sizeof(ProjectorSignal) == 16 && offsetof(ProjectorSignal, phase) == 11 &&
              offsetof(ProjectorSignal, value) == 12);

namespace type {
inline constexpr uint16_t kPing = 0, kPingReply = 128, kMotionSample = 200, kScannerState = 234,
                          kFaceDepthData = 231;
inline constexpr uint16_t kI2cRead = 32, kI2cWrite = 33;

// The camera's requests and the hub's replies; a reply is its request's type with the reply bit.
inline constexpr uint16_t kMotionRateSet = 4, kMotionRateGet = 10;
inline constexpr uint16_t kMotionRateSetReply = 132, kMotionRateGetReply = 138;
inline constexpr uint16_t kI2cReadReply = 160, kI2cWriteReply = 161;
/// On the face-depth link: projector command c (0 to 3) is type 32 + c, answered by 160 + c.
inline constexpr uint16_t kHalvexCommand = 32, kHalvexCommandReply = 160;
inline constexpr uint16_t kHalvexSubscribeReportReply = 160, kHalvexUnsubscribeReportReply = 161,
                          kHalvexSubscribeDetectionReply = 162,
                          kHalvexUnsubscribeDetectionReply = 163;
inline constexpr uint16_t kHalvexMessage = 196;
}  // namespace type

/// Word 2 of every record that the camera writes on a link: the hub routes by it, and a link's
/// endpoint answers to its service's index (the first index plus its row in the service table).
namespace key {
inline constexpr uint32_t kMotion = 0x10000008;   ///< "tilvar", the motion link.
inline constexpr uint32_t kHalvex = 0x10000009;   ///< "isphalvex", the face-depth link.
inline constexpr uint32_t kControl = 0x1000000A;  ///< "ispcontrol", the control link.
}  // namespace key

namespace property {
inline constexpr uint32_t kStreaming = 208, kRings = 211, kMotionRate = 212, kMotionRateRead = 213,
                          kDisabled = 53, kLatency = 83, kLastPayload = 74, kHexDump = 73;
}
namespace command {
inline constexpr uint32_t kPing = 0, kPingRecord = 27;
}

inline constexpr uint64_t kDoorbellPageSize = 0x1000;

}  // namespace spu::camera_link
