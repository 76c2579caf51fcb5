// The camera and the neural engine's real image on one board: the engine's board (its image, the
// engine model on its lines, its host) beside the camera's, sharing the camera's host memory, and
// the host's placing of media-bus endpoint 0 between them. The host places both rings (192 +
// 4,096 bytes each) and names them to both images: to the camera with
// CISP_CMD_IPC_ENDPOINT_SET (its read ring the engine's write ring, the notifier register
// 0xF100_0200 with value 1), to the engine with its IPC_ENDPOINT_SET (the door-bell register
// 0x0100_0100, which the engine reaches at 0xF100_0100, bit 1).
//
// Door-bells (the peer board's), each counting its rings: the camera's write of its notifier
// register raises the engine's media-bus line (external interrupt 104, acknowledged in its
// wrapper); the engine's write of its door-bell raises the camera's line 102 until 64 is written
// at 0x2_2B40_098C. On each ring the snoop reads what the ringing side published.
//
// The engine window begins at 64 MiB of host memory: the host hands the camera nothing below it
// once the link exists, so that every block of the camera's lies where the engine can map it.
//
// The engine model's faces: a canned output per built-in program, written over the output of each
// call of it once its toy operation has run (the call's output buffer is the one the snooped call
// names), and one call stalled: the list of the next call of a program on a frame stops
// committing, to commit again after a set time.
//
//   EngineLink link(camera, client);
//   camera.Boot();
//   link.Boot();
//   link.Open();  // both endpoints, the engine's first
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ombrelfw/wire/command.h"
#include "q6isp/wire/command.h"
#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/devices/ombrel/canned_outputs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/media_bus_snoop.h"
#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/hosts/vrn/peer_ring.h"

namespace rig {

class EngineLink {
 public:
  static constexpr uint32_t kRingSize = 192 + 4096;
  /// The camera's line from the engine, and the value that acknowledges it at the interrupt
  /// controller's clear word.
  static constexpr int kCameraLine = CameraDoorbellLines::kMediaBusLine;
  static constexpr uint32_t kClearValue = CameraDoorbellLines::kMediaBusClear;
  /// The engine's doorbell: its host address, the peer-window address that the host names to the
  /// camera, and the value the camera writes.
  static constexpr uint32_t kEngineDoorbell = 0x0100'0200;
  static constexpr uint32_t kNotifierRegister = 0xF100'0200;
  static_assert(kNotifierRegister == (kEngineDoorbell | 0xF000'0000));
  static constexpr uint32_t kNotifierValue = 1;
  /// The camera's doorbell as the host names it to the engine, which reaches it in its own peer
  /// window, and the bit it sets.
  static constexpr uint32_t kCameraDoorbell = 0x0100'0100;
  static constexpr uint32_t kCameraDoorbellBit = 1;
  /// The engine's media-bus line.
  static constexpr unsigned kEngineLine = 104;
  /// Where the engine's window of host memory begins.
  static constexpr uint32_t kEngineWindow = 64 << 20;

  EngineLink(CameraBoard& camera, CameraClient& client);
  ~EngineLink();
  EngineLink(const EngineLink&) = delete;
  EngineLink& operator=(const EngineLink&) = delete;

  /// Boots the engine's image and waits until its controller is ready.
  void Boot();

  /// The engine's endpoint, then the camera's; answers whether both were done.
  bool Open();
  /// The camera's endpoint command, SET or UNSET, with the link's rings; its status.
  q6isp::wire::Status CameraEndpoint(uint16_t command);
  /// The engine's, CBRYX_CMD_IPC_ENDPOINT_SET or _UNSET.
  ::ombrel::wire::Status EngineEndpoint(uint16_t command);
  /// Suspends the engine's image, takes its power once it has stopped and powers it on again;
  /// answers the suspend's status, which comes with the wake.
  ::ombrel::wire::Status SuspendAndResumeEngine();

  // The engine model.

  /// Each call of `program` from now on leaves `bytes` at the start of its output, `fill` after.
  void SetOutput(uint32_t program, std::vector<std::byte> bytes, std::byte fill);
  /// The list of the next call of `program` on `frame` (the tag's low 16 bits) stops committing
  /// after its first TD and commits the rest `release_after` later.
  void StallCall(uint32_t program, uint16_t frame, Duration release_after);
  /// When the stalled call was made and when its list was let go, once they were.
  std::optional<Time> stalled_at() const { return stalled_at_; }
  std::optional<Time> released_at() const { return released_at_; }
  uint64_t canned(uint32_t program) const { return canned_.written(program); }

  // What a scenario reads.

  ombrel::OmbrelBoard& engine() { return engine_; }
  MediaBusSnoop& snoop() { return snoop_; }
  /// The "OmbrelServer" filter's information, through the engine's debug agent.
  std::string ServerInfo() { return engine_debug_.Info("OmbrelServer"); }
  /// The camera's rings of the engine, and the engine's of the camera.
  uint64_t camera_rings() const { return to_engine_.rings(); }
  uint64_t engine_rings() const { return to_camera_.rings(); }
  CameraDoorbellLines& camera_lines() { return camera_lines_; }
  const PeerRing& to_engine() const { return to_engine_ring_; }
  const PeerRing& to_camera() const { return to_camera_ring_; }

 private:
  /// Takes every free page of the camera's host memory below the engine's window.
  class Reservation {
   public:
    explicit Reservation(HostMemory& memory);
    ~Reservation();

   private:
    HostMemory& memory_;
    std::vector<uint32_t> pages_;
  };

  struct Stall {
    uint32_t program;
    uint16_t frame;
    Duration release_after;
  };

  /// A ring's address as the engine is given it.
  uint32_t EngineAddressOf(const PeerRing& ring) const;
  void CameraRang(uint32_t value);
  void EngineRang(uint32_t value);
  /// What a call that crossed asks of the engine model.
  void Heard(const MediaBusSnoop::ProgramMessage& message);
  void ExpectOutputs(const MediaBusSnoop::ProgramMessage& call);

  Board& board_;
  CameraClient& client_;
  HostMemory& memory_;
  Reservation reservation_;
  /// The engine sees the host memory where it lies, from its window's base on.
  HostWindow engine_window_;
  ombrel::OmbrelBoard engine_;
  PeerRing to_engine_ring_;
  PeerRing to_camera_ring_;
  MediaBusSnoop snoop_;
  CameraDoorbellLines camera_lines_;
  PeerWindowDoorbell to_engine_;
  PeerWindowDoorbell to_camera_;
  DebugClient engine_debug_;
  ombrel::CannedOutputs canned_;
  std::optional<Stall> stall_;
  std::optional<Time> stalled_at_, released_at_;
};

}  // namespace rig
