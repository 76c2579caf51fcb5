// The loopback image on a board, with its host.
#pragma once

#include <memory>
#include <string>

#include "rig/hosts/vrn/debug_client.h"
#include "rig/hosts/vrn/vrn_host.h"
#include "rig/testing/scenario.h"
#include "vrn/link/tests/loopback/commands.h"

namespace loopback {

enum class Port { kRtxc, kMarlo };

/// One port's board with the loopback image, not yet powered.
class Target {
 public:
  /// How the image hears a peer's door-bell.
  struct PeerInterrupt {
    int number;
    uint64_t acknowledge_register;
  };

  /// A second image on the board passes the memory of the first.
  static std::unique_ptr<Target> Make(Port port, rig::Board& board,
                                      rig::HostMemory* shared = nullptr);
  virtual ~Target() = default;

  virtual rig::VrnHost& host() = 0;
  virtual PeerInterrupt peer_interrupt() const = 0;
  virtual void ConnectPeerInterrupt(rig::Line& line) = 0;

  /// Powers on and waits for the controller.
  void Boot();

  /// Sends a command and waits for its answer.
  template <typename Body>
  Message<Body> Try(const Body& body) {
    const Message<Body> request{.body = body};
    return *base::Load<Message<Body>>(
        host().Call("IO", base::BytesOf(request), sizeof(request)).record);
  }
  /// The same for a command that must succeed.
  template <typename Body>
  Body Run(const Body& body) {
    const Message<Body> answer = Try(body);
    if (answer.header.result != 0)
      rig::Fail("command %#x gave %d", Body::kId, answer.header.result);
    return answer.body;
  }
  /// Does not wait.
  template <typename Body>
  void Submit(const Body& body) {
    host().Submit("IO", base::BytesOf(Message<Body>{.body = body}), sizeof(Message<Body>));
  }

 private:
  virtual void Start() = 0;
};

/// A scenario that runs on each port.
class OnEachPort : public rig::Scenario, public testing::WithParamInterface<Port> {
 protected:
  std::unique_ptr<Target> target = Target::Make(GetParam(), board);
  rig::VrnHost& host = target->host();
  rig::HostMemory& memory = host.memory();
  rig::DebugClient debug{host};
};

std::string PortName(const testing::TestParamInfo<Port>& info);

#define LOOPBACK_ON_EACH_PORT(Suite) \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(Port::kRtxc, Port::kMarlo), PortName)

}  // namespace loopback
