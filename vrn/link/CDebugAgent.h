// Lets a tool on the host inspect and tune the running image: its objects, state machines, kernel
// pools, heap, interrupts and performance counters. One task serves the requests in order. It reads
// objects while their own tasks run, so Info, SpecialFn and DbgLevelSet must tolerate that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CObject.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/os/owned.h"
#include "vrn/wire/debug.h"

class CDebugAgent : public CObject {
 public:
  CDebugAgent(const char* name, CObject* parent, int priority, vrn::ChannelRef channel);
  ~CDebugAgent() override;

 protected:
  /// For the codes that the agent does not know. `message` begins with its sCDebugAgentCmdHdr;
  /// `argument` is the slot's, and goes back with the answer.
  virtual vrn::wire::DebugStatus CustomCmdProcess(std::span<std::byte> message, uint32_t& argument);

 private:
  void Task();
  void Serve(IOProcessorChannel* channel, vrn::ChannelMessage request);

  const vrn::ChannelRef channel_;
  os::OwnedSemaphore received_;
  os::OwnedSemaphore stop_;
  vrn::ServiceTask task_;
};
