/*
 * Puts the loopback image on one of two boards behind Target, so that a test drives either in the
 * same way. Make chooses the board; Boot then goes through that board's own Start and returns once
 * the controller has logged that it is ready. In each class the interrupt number told to the image
 * and the line wired up come from one constant or method, so the two agree.
 */
#include "vrn/link/tests/loopback_rig.h"

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/marlo/marlo_board.h"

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

/// On the neural engine's board. Its peer's door-bell is an external line of its wrapper.
class MarloTarget final : public Target {
 public:
  MarloTarget(rig::Board& board, rig::HostMemory* shared)
      : engine_(board, vrn::wire::kNeuralEngineBoard, "loopback_marlo", {}, shared) {}

  rig::VrnHost& host() override { return engine_.host(); }
  PeerInterrupt peer_interrupt() const override { return {kPeerLine, 0xF1000204}; }
  void ConnectPeerInterrupt(rig::Line& line) override {
    engine_.wrapper().Connect(kernel::wire::ExternalInterrupt(kPeerLine), line);
  }

 private:
  static constexpr int kPeerLine = 40;

  void Start() override { engine_.Start(); }

  rig::MarloBoard engine_;
};

}  // namespace

// Only MarloTarget uses `shared`. With two images the camera board is therefore made first and
// lends its memory; with kRtxc the argument is ignored.
std::unique_ptr<Target> Target::Make(Port port, rig::Board& board, rig::HostMemory* shared) {
  if (port == Port::kMarlo) return std::make_unique<MarloTarget>(board, shared);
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
