// What the proximity service "prox" exchanges with the hub's other services: the subscription
// command that they send it, the mode and state events that it notifies them of, and the
// face-depth projector's packet that the camera link relays to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::proximity {

namespace command {
inline constexpr uint32_t kSubscribe = 32;  ///< wire Subscription
}

/// The input of command 32. Inputs of 9 bytes or fewer are refused.
struct Subscription {
  static constexpr uint8_t kState = 0, kMode = 1;

  uint8_t kind;
  base::Le<uint64_t> handle;  ///< The subscriber's service handle: where the events go.
  uint8_t subscribe;          ///< Non-zero subscribes, zero unsubscribes.
};
static_assert(sizeof(Subscription) == 10 && offsetof(Subscription, subscribe) == 9);

/// Sent to each mode subscriber when the requested mode changes, and answered to a new one.
struct ModeEvent {
  static constexpr uint8_t kTag = 1;

  uint8_t tag;
  uint8_t mode;
};
static_assert(sizeof(ModeEvent) == 2);

/// Sent to each state subscriber. `state` bit 4 says that an object covers the sensor.
struct StateEvent {
  static constexpr uint8_t kTag = 0, kReport = 0xA0;
  static constexpr uint16_t kCovered = 16;

  uint8_t tag;
  uint8_t report;
  uint8_t sequence;
  std::byte reserved0[6];
  base::Le<uint64_t> time;  ///< µs: the scan's start.
  base::Le<uint16_t> state;
  std::byte reserved1[30];
};
static_assert(sizeof(StateEvent) == 49 && offsetof(StateEvent, time) == 9 &&
              offsetof(StateEvent, state) == 17);

/// The payload of a type-231 report of "isphalvex": one event of the face-depth projector.
struct HalvexPacket {
  static constexpr uint16_t kReportType = 231;
  static constexpr uint8_t kSessionOff = 0, kSessionOn = 1, kWindowClose = 2, kWindowOpen = 3;

  base::Le<uint64_t> time;  ///< µs of the always-on time base.
  std::byte unused[2];
  uint8_t session_type;
  uint8_t event;
  base::Le<uint32_t> length;  ///< µs: the session's period, or the open window's duration.
};
static_assert(sizeof(HalvexPacket) == 16 && offsetof(HalvexPacket, event) == 11);

}  // namespace spu::proximity
