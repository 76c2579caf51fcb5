#include "vrn/link/tests/loopback_rig.h"

#include "rig/hosts/camera/camera_board.h"

namespace loopback {
namespace {

class RtxcTarget final : public Target {
 public:
  explicit RtxcTarget(rig::Board& board) : camera_(board, "loopback_rtxc") {}

  rig::VrnHost& host() override { return camera_.host(); }
  PeerInterrupt peer_interrupt() const override { return {40, 0xF1000010}; }
  void ConnectPeerInterrupt(rig::Line& line) override {
    camera_.processor().interrupts().Connect(peer_interrupt().number, line);
  }

 private:
  void Start() override { camera_.Start(); }

  rig::CameraBoard camera_;
};

}  // namespace

std::unique_ptr<Target> Target::Make(Port, rig::Board& board, rig::HostMemory*) {
  return std::make_unique<RtxcTarget>(board);
}

void Target::Boot() {
  Start();
  host().AwaitLog("loopback ready\n");
}

std::string PortName(const testing::TestParamInfo<Port>& info) {
  return info.param == Port::kRtxc ? "Rtxc" : "Marlo";
}

}  // namespace loopback
