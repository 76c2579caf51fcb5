// A channel manager whose door-bells are interrupts to and from the other processor.
#pragma once

#include <cstdint>
#include <span>

#include "vrn/link/CChannelManager.h"

class CRealChannel final : public CChannelManager {
 public:
  /// Creates the channel ends and starts the task. The group is also the door-bell's number.
  CRealChannel(const char* name, CObject* parent, int priority, bool host, uint32_t group,
               std::span<const chDescriptor> channels);
  ~CRealChannel() override;

  /// Rings now, whatever the cadence, and takes no lock. `manager` is a CChannelManager that is a
  /// CRealChannel.
  static void DoorBellRing(void* manager);
  /// Rings now, or at the next period of the cadence.
  static void DoorBellRingThrottled(void* manager);

  void DoorBellUnthrottle() override { DoorBellSet(DoorBellRing, this); }

 private:
  void SignalManage() override;
  void DoorBellCoalesce() override;

  const uint32_t group_;
  os::OwnedMutex lock_;  ///< Guards the pending count and the decision to ring.
  uint32_t pending_ = 0;
};
