// The images of one board: the camera beside a peer processor's real image, as the host's drivers
// link them. Every processor sees the one host memory through a window of its own and is given
// its own addresses of a ring or a block; no pointer crosses from one image to another. Doorbells
// cross as the hardware's do, each write counted, and the ring snoop reads every record that a
// side publishes on the links' rings, as a reader of its own that never consumes, with the board
// time at which it was published: the truth that a scenario holds both images against.
//
// The processors' system counters all count the board's time from one origin at 24 MHz, so a
// time stamp that one image writes means the same instant to the other.
//
//   Board board(options);
//   PeerBoard peers(board);
//   peers.Boot();
//   const PeerBoard::Placement placed = peers.PlaceLinks();  // 211, 0x4603, 208, 212
//   peers.snoop().RecordsOf(peers.ring(Link::kMotion, PeerBoard::kToCamera));
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "q6isp/wire/command.h"
#include "rig/board/board.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/host_window.h"
#include "rig/hosts/camera/hub_messages.h"
#include "rig/hosts/camera/peer_doorbells.h"
#include "rig/hosts/camera/ring_snoop.h"
#include "zizov/wire/camera_link.h"

namespace rig {

/// The camera and the real aopfw on one board, board 172 with its chips unless fitted otherwise.
/// The host memory is the camera's; the hub sees it at kHubWindow. Link k's rings lie in host
/// memory, 16 KiB each way unless fitted otherwise; the hub rings the camera at its doorbell page
/// (offset 0x40 + 4k, value 0x5A, camera line 103) and the camera rings the hub at host address
/// 0x01A0_0000 + 4k (hub line 21 + k).
class PeerBoard {
 public:
  using Link = spu::camera_link::Link;
  static constexpr unsigned kLinks = 3;
  static constexpr uint64_t kHubWindow = 0x9'0000'0000;
  static constexpr uint32_t kRingSize = 16 * 1024;
  static constexpr uint64_t kHubDoorbellPage = 0x2'2B44'C000;
  static constexpr uint32_t kHubDoorbellOffset = 0x40, kHubDoorbellValue = 0x5A;
  static constexpr uint32_t kCameraDoorbell = 0x01A0'0000, kCameraDoorbellValue = 0x5A;
  static constexpr uint32_t kHubLine = 21;
  /// "tilvarcontrol" on the hub's "misc" endpoint.
  static constexpr uint32_t kLinkControl = 1;

  /// Ring A is written by the hub and read by the camera; ring B the other way.
  enum Direction : unsigned { kToCamera = 0, kToHub = 1 };

  struct Fitting {
    /// 172 with its chips (Board172), or 174 with none of them.
    uint32_t board = board172::kPlatformId;
    uint32_t ring_size = kRingSize;
  };

  /// Where link k lies, in host addresses.
  struct LinkPlace {
    uint32_t ring_a;
    uint32_t ring_b;
    uint32_t size;
    uint32_t camera_doorbell;  ///< What the camera is given; it writes it | 0xF000_0000.
  };

  /// What each step of the host's placement answered, in its order.
  struct Placement {
    std::array<uint32_t, kLinks> rings{};      ///< The hub's status for property 211.
    std::array<uint16_t, kLinks> endpoints{};  ///< The camera's status for 0x4603.
    std::array<uint32_t, kLinks> streaming{};  ///< The hub's status for property 208.
    uint32_t fusion = 0;                       ///< The hub's status for property 212 {0, 1}.
    bool right() const;
  };

  explicit PeerBoard(Board& board);
  PeerBoard(Board& board, const Fitting& fitting);
  PeerBoard(const PeerBoard&) = delete;
  PeerBoard& operator=(const PeerBoard&) = delete;
  ~PeerBoard();

  /// Both images, up to the camera's ready controller and the hub's every endpoint.
  void Boot();
  /// The host's order: hub property 211 for links 0, 1, 2; the camera's 0x4603 for endpoints 0,
  /// 1, 2; hub 208 {k, 1} for each link; hub 212 {0, 1}, the camera-fusion client on.
  Placement PlaceLinks();
  /// The hub's part alone, or the camera's: for scenarios that take them out of turn.
  uint32_t PlaceHubLink(Link link);
  uint16_t SetCameraEndpoint(Link link);
  uint32_t StreamHubLink(Link link, bool on);

  CameraBoard& camera() { return camera_; }
  /// Board 172's chips; the run fails on board 174.
  Board172& board172();
  CameraClient& client() { return client_; }
  AopBoard& aop() { return aop_; }
  AopHost& hub() { return aop_.hub(); }
  HostMemory& memory() { return camera_.memory(); }
  const HostWindow& hub_window() const { return hub_window_; }
  CameraDoorbellLines& camera_lines() { return camera_lines_; }
  RingSnoop& snoop() { return snoop_; }
  const LinkPlace& place(Link link) const { return places_.at(Index(link)); }
  RingSnoop::RingId ring(Link link, Direction direction) const;
  /// How often the camera rang the hub on `link`.
  unsigned hub_rings(Link link) const { return hub_doorbells_.at(Index(link))->rings(); }
  /// How often the hub rang the camera on `link`.
  unsigned camera_rings(Link link);

  /// The hub's side through "tilvarcontrol".
  AopHost::Reply SetLinkProperty(uint32_t property, std::span<const std::byte> value);
  AopHost::Reply GetLinkProperty(uint32_t property);
  AopHost::Reply LinkCommand(uint16_t command, std::span<const std::byte> input);
  /// The camera-fusion interval that the hub's motion service holds (property 213 of "tza"), µs;
  /// 0 when it does not answer.
  uint32_t MotionInterval();
  /// A hub ping on `link` (command 0) with `data` after the link byte.
  uint32_t Ping(Link link, std::span<const std::byte> data = {});
  /// The ping record (command 27) of `link`, when a reply has come.
  std::optional<spu::camera_link::PingRecord> PingRecord(Link link);

  /// The records of ring `link`/`direction` since the snoop began, decoded as format-7 messages.
  std::vector<std::pair<Time, hub::Message>> Messages(Link link, Direction direction) const;

  static unsigned Index(Link link) { return static_cast<unsigned>(link); }

 private:
  void PlaceRings(const Fitting& fitting);
  void WireDoorbells();

  Board& board_;
  CameraBoard camera_;
  std::unique_ptr<Board172> board172_;
  CameraClient client_;
  AopBoard aop_;
  HostWindow hub_window_;
  CameraDoorbellLines camera_lines_;
  RingSnoop snoop_;
  std::array<LinkPlace, kLinks> places_{};
  std::array<std::array<RingSnoop::RingId, 2>, kLinks> rings_{};
  std::array<std::unique_ptr<PeerWindowDoorbell>, kLinks> hub_doorbells_;
};

}  // namespace rig
