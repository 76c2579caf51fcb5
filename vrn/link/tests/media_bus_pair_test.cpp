// The media bus between two images: the loopback on the task kernel and on the real-time kernel,
// over two rings that the host placed, each ringing the other's door-bell.
#include "rig/devices/vrn/peer_doorbell.h"
#include "rig/hosts/vrn/peer_ring.h"
#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

/// A 192-byte header and 1,024 bytes of records, so that a few messages wrap it.
constexpr uint32_t kRingSize = 1216;
/// As the host names them; the images reach them with the top bits set.
constexpr uint32_t kToEngine = 0x01000100, kToCamera = 0x01000200;
constexpr uint64_t kPeerRegisters = 0xF0000000;
constexpr uint32_t kRunning = 1, kIdle = 0;

class MediaBusPair : public rig::Scenario {
 protected:
  MediaBusPair() {
    camera->ConnectPeerInterrupt(to_camera.interrupt());
    engine->ConnectPeerInterrupt(to_engine.interrupt());
    for (Target* target : {camera.get(), engine.get()}) {
      target->Boot();
      target->Run(Power{1});
    }
    blocks_at_start = memory.blocks().size();
    camera->Run(Opening(*camera, engine_to_camera, camera_to_engine, kToEngine));
    engine->Run(Opening(*engine, camera_to_engine, engine_to_camera, kToCamera));
  }

  static BusOpen Opening(const Target& target, rig::PeerRing& in, rig::PeerRing& out,
                         uint32_t doorbell) {
    const auto [interrupt, acknowledge] = target.peer_interrupt();
    return {0,          in.address(), in.size(), out.address(),
            out.size(), doorbell,     interrupt, acknowledge};
  }

  /// The engine's window begins above the camera's, so the host hands out nothing below it.
  static uint32_t ReserveBelowEngineWindow(rig::HostMemory& memory) {
    constexpr uint32_t kEngineWindowBase = 64 << 20;
    return memory.Allocate(kEngineWindowBase - memory.base());
  }

  std::unique_ptr<Target> camera = Target::Make(Port::kRtxc, board);
  rig::HostMemory& memory = camera->host().memory();
  const uint32_t reserved = ReserveBelowEngineWindow(memory);
  std::unique_ptr<Target> engine = Target::Make(Port::kMarlo, board, &memory);
  rig::PeerRing camera_to_engine{memory, kRingSize};
  rig::PeerRing engine_to_camera{memory, kRingSize};
  rig::PeerDoorbell to_engine{board.bus(), "to engine", kPeerRegisters | kToEngine,
                              engine->peer_interrupt().acknowledge_register};
  rig::PeerDoorbell to_camera{board.bus(), "to camera", kPeerRegisters | kToCamera,
                              camera->peer_interrupt().acknowledge_register};
  rig::DebugClient camera_debug{camera->host()};
  rig::DebugClient engine_debug{engine->host()};
  size_t blocks_at_start = 0;
};

TEST_F(MediaBusPair, HelloMapBuffersAndUnmapAcrossWrappingRings) {
  for (Target* target : {camera.get(), engine.get()})
    EXPECT_EQ(target->Run(BusState{0}).state, kRunning);

  camera->Run(BusPing{});
  board.RunFor(1ms);
  EXPECT_THAT(camera_debug.Info("DMBusManager"), HasSubstr("total command acked = 1\n"));
  EXPECT_THAT(engine_debug.Info("DMBusManager"), HasSubstr("total command processed = 1\n"));

  const BusMalloc block = camera->Run(BusMalloc{4096});
  ASSERT_NE(block.address, 0u);
  board.RunFor(1ms);
  EXPECT_EQ(memory.blocks().at(block.handle).users, 2u);  // The engine has mapped it.

  // Each way a message of 212 bytes and its payload goes out with the answer to the other's, so
  // the rings wrap every round or two. Up to 156 bytes of payload, both records always fit.
  uint32_t sent = 0;
  for (const uint32_t length : {0u, 1u, 44u, 100u, 156u, 156u, 120u, 156u, 150u, 156u, 63u}) {
    const BusBuffer window{block.address + 64 * (sent % 8), 16 + sent, block.index};
    std::ranges::fill(memory.Bytes(block.address, block.size), std::byte{0x5A});
    camera->Run(BusSend{kInvertSap, length, window});
    board.RunFor(1ms);

    const BusReport report = camera->Run(BusReport{});
    EXPECT_EQ(report.messages, ++sent);
    EXPECT_EQ(report.payload_length, length);
    EXPECT_TRUE(report.payload_is_pattern) << length;
    EXPECT_EQ(std::tuple(report.buffer.address, report.buffer.size, report.buffer.index),
              std::tuple(window.address, window.size, window.index));
    EXPECT_EQ(std::ranges::count(memory.Bytes(block.address, block.size), std::byte{0xA5}),
              window.size);
    EXPECT_THAT(memory.Bytes(window.address, window.size), testing::Each(std::byte{0xA5}));
  }
  EXPECT_THAT(engine_debug.Info("DMBusManager"), HasSubstr("total command failed = 0\n"));

  camera->Run(BusFree{block.address, block.index});
  board.RunFor(1ms);
  EXPECT_EQ(memory.blocks().size(), blocks_at_start);

  for (Target* target : {camera.get(), engine.get()}) {
    target->Run(BusClose{});
    EXPECT_EQ(target->Run(BusState{0}).state, kIdle);
  }
}

}  // namespace
}  // namespace loopback
