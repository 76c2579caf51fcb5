// The loopback image's two access points on the media bus.
#pragma once

#include <array>

#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/tests/loopback/commands.h"

namespace loopback {

// Owned by Controller, which runs both the commands and ServeOne, while power is on.
class BusUser {
 public:
  /// `arrival` is signalled while messages wait for ServeOne.
  BusUser(CObject* parent, int priority, os::Semaphore arrival);

  void ServeOne();

  int Run(BusOpen& command);
  int Run(BusClose&) { return bus_.IpcEndpointUnset(0); }
  int Run(BusState& command) { return bus_.GetEndPointState(command.endpoint, command.state); }
  int Run(BusPing&) { return bus_.PropertyWrite(CDMediaBusManager::kPingProperty, 1); }
  int Run(BusMalloc& command);
  int Run(BusFree& command);
  int Run(BusSend& command);
  int Run(BusReport& command);

 private:
  // Holds its own copy of the payload; length tells how much of the array is in use.
  struct Received {
    sCDMediaBusManagerRecvBufMsg record;
    size_t length;
    std::array<std::byte, vrn::wire::kBusMaxPayload> payload;
  };

  // The user pointer is the BusUser that registered the access point.
  static int OnMessage(const sCDMediaBusManagerRecvBufMsg& record,
                       std::span<const std::byte> payload, void* user);
  void Invert(const Received& message);
  void Remember(const Received& message);

  // Declared before bus_, so it is built first and destroyed last: the callback has a queue for as
  // long as the bus exists.
  os::QueueOf<Received> received_{4};
  CDMediaBusManager bus_;
  // Starts at zero, so a BusReport before the first message shows a count of 0.
  BusReport report_{};
};

}  // namespace loopback
