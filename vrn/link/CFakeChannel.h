// A channel manager whose other side is a second manager of the same image. The door-bells of such
// a pair are each other's semaphores, so both exist before either is activated.
#pragma once

#include <optional>
#include <span>

#include "vrn/link/CChannelManager.h"

class CFakeChannel final : public CChannelManager {
 public:
  CFakeChannel(const char* name, CObject* parent, int priority,
               std::span<const chDescriptor> channels);
  ~CFakeChannel() override { EndTask(); }

  /// Creates the channel ends and starts the task. Call it once.
  void Activate(void (*ring)(void* argument), void* argument);

  /// `peer` is the other CFakeChannel.
  static void DoorBellRing(void* peer) { static_cast<CFakeChannel*>(peer)->Wake(); }

 private:
  void SignalManage() override {}

  std::optional<vrn::HeapArray<chDescriptor>> channels_;  ///< Until Activate.
};
