// What the rear group's synchronised wrapper keeps in each of its core capture filters: the
// camera's roles (statistics master, exposure master), the frame-sync word its frames carry, the
// slave frame divider, the frame's go flag, the channels of the synchronised frame and its copy of
// the group's master/slave parameters (the session-status entry is the filter's own). The wrapper
// writes these in its task; the core filter and its host metadata read them in the same task.
//
// Invariant: a camera outside a synchronised group holds both roles and a divider of 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace q6isp::ic {

/// The frame-sync word (host metadata section 0, byte 504): the group's frame counter, the
/// cameras armed in the synchronised frame, and whether the group runs synchronised. 0 while the
/// camera does not stream.
namespace frame_sync {
inline constexpr base::Field kFrameCounter{.shift = 0, .width = 24};
inline constexpr base::Field kGoCount{.shift = 24, .width = 4};
inline constexpr base::Bit kSynchronised{31};

constexpr uint32_t Word(uint32_t counter, uint32_t goCount, bool synchronised) {
  return static_cast<uint32_t>(kFrameCounter.of(counter) | kGoCount.of(goCount) |
                               kSynchronised.of(synchronised));
}
}  // namespace frame_sync

/// The most slaves one master/slave parameter set names.
inline constexpr size_t kMasterSlaveSlots = 3;

/// One slave of a master's parameter record.
struct sMasterSlaveSlot {
  uint16_t channel;
  uint32_t value;
};
static_assert(sizeof(sMasterSlaveSlot) == 8 && offsetof(sMasterSlaveSlot, value) == 4);

/// A camera's master/slave parameters, as MasterSlaveParamsSet leaves them. A slave's record
/// carries its master's list from `masterChannel` on.
struct sMasterSlaveParams {
  uint8_t valid;
  uint8_t slave;     ///< The entry's flag; 1 in the master's own record.
  uint16_t cameras;  ///< The set's cameras, the master included.
  uint16_t masterChannel;
  uint32_t reserved;  ///< 0.
  sMasterSlaveSlot slots[kMasterSlaveSlots];
};
static_assert(sizeof(sMasterSlaveParams) == 36 &&
              offsetof(sMasterSlaveParams, masterChannel) == 4 &&
              offsetof(sMasterSlaveParams, reserved) == 8 &&
              offsetof(sMasterSlaveParams, slots) == 12);
/// The part of a master's record that its slaves take over: everything after the first four bytes.
inline constexpr size_t kMasterSlaveListOffset = offsetof(sMasterSlaveParams, masterChannel);

/// A slave's frame divider when none is configured.
inline constexpr uint16_t kDefaultSlaveDivider = 3;

/// The synchronisation state of one core filter.
struct sCoreSyncState {
  uint8_t statsMaster = 1;  ///< The camera's white balance leads the group.
  uint8_t master = 1;       ///< The camera's exposure leads the group.
  uint32_t frameSyncWord = 0;
  uint16_t currentDivider = 1;     ///< The slave runs every n-th master frame; 1 after a stop.
  uint16_t targetDivider = 1;      ///< Taken over at a frame boundary.
  uint16_t configuredDivider = 0;  ///< Property 0x509; 0 stands for 3.
  uint8_t dividerChangePending = 0;
  uint8_t goFlag = 0;  ///< The filter armed the frame; 0 for a frame a divided slave skips.
  int32_t expectedSifrSkipRatio = 0;
  /// Of the frame's applied settings: a bit per host channel of the cameras that deliver frames.
  uint32_t channelMask = 0;
  sMasterSlaveParams params{};

  /// The divider a slave runs at: the configured one, 3 when none is.
  [[nodiscard]] uint16_t SlaveDivider() const {
    return configuredDivider != 0 ? configuredDivider : kDefaultSlaveDivider;
  }
  /// Sets the target divider; answers whether it changed (and marks the change pending).
  bool TargetSet(uint16_t divider) {
    const bool changed = targetDivider != divider;
    targetDivider = divider;
    if (changed) dividerChangePending = 1;
    return changed;
  }
  /// Both roles, as a camera outside a synchronised group holds them.
  void LeadAlone() {
    statsMaster = 1;
    master = 1;
  }
};

}  // namespace q6isp::ic
