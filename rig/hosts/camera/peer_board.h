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
//   const PeerBoard::Placement placed = peers.PlaceLinks();  // hub 211, camera 0x4603, hub 208,
//   212 peers.snoop().RecordsOf(peers.ring(Link::kMotion, PeerBoard::kToCamera));
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/wire/command.h"
#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/hosts/aop/aop_board.h"
#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/hub_messages.h"
#include "rig/hosts/vrn/host_memory.h"
#include "zizov/wire/camera_link.h"

namespace rig {

/// How one processor sees the board's host memory: the same bytes at `base` of the bus, a second
/// view unless `base` is where the memory lies.
class HostWindow {
 public:
  /// The processor sees host memory where it lies.
  explicit HostWindow(HostMemory& memory);
  /// A second view of the same bytes at `base`.
  HostWindow(Board& board, HostMemory& memory, uint64_t base, std::string name);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow();

  uint64_t base() const { return base_; }
  /// The address that this processor is given for `host_address` of the host memory.
  uint64_t AddressOf(uint32_t host_address) const;

 private:
  Board* board_ = nullptr;  ///< Set for a second view, which goes with the window.
  HostMemory& memory_;
  uint64_t base_;
  std::string name_;
};

/// The camera's interrupt lines that peers raise: each stays up until the camera writes its
/// clear value to the one clear word of its interrupt controller (0x2_2B40_098C).
class CameraDoorbellLines {
 public:
  static constexpr uint64_t kClearWord = 0x2'2B40'098C;
  /// The always-on processor's line and its clear value; the media bus's.
  static constexpr int kHubLine = 103, kMediaBusLine = 102;
  static constexpr uint32_t kHubClear = 128, kMediaBusClear = 64;

  explicit CameraDoorbellLines(CameraBoard& camera);
  ~CameraDoorbellLines();

  /// Connects `line` with its clear value, once.
  void Add(int line, uint32_t clear_value);
  /// A peer's doorbell write: the line goes up, and the write is counted.
  void Ring(int line);
  bool level(int line) const;
  unsigned rings(int line) const;

 private:
  struct Entry {
    int line;
    uint32_t clear_value;
    Line level;
    unsigned rings = 0;
  };
  Entry& Find(int line);
  const Entry* TryFind(int line) const;

  CameraBoard& camera_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

/// A doorbell register that the camera writes in its peer window (host address | 0xF000_0000):
/// each write is counted and told to the peer's side.
class PeerDoorbell : public Device {
 public:
  using Listener = std::function<void(uint32_t value)>;

  /// At `host_address` | 0xF000_0000, which must lie in the peer window.
  PeerDoorbell(Board& board, uint32_t host_address, Listener listener);
  ~PeerDoorbell() override;

  uint32_t host_address() const { return host_address_; }
  unsigned rings() const { return rings_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  Board& board_;
  uint32_t host_address_;
  std::string name_;
  Listener listener_;
  unsigned rings_ = 0;
};

/// Reads what each side publishes on a set of rings in host memory, with a ring reader of its own
/// (192-byte header, 64-byte records, formats 7 and 6, wrap markers), from a cursor of its own:
/// it writes nothing into the rings. It looks whenever `Look` is called (the doorbells call it) and
/// at every `period` besides, so a record's time is when it was published, within the period when
/// no doorbell told of it.
class RingSnoop {
 public:
  using RingId = size_t;

  struct Record {
    Time at;
    RingId ring;
    uint16_t format;  ///< The header's high half: 7, or 6 for the older layout.
    uint32_t word0;   ///< Format 7 only, as word 2.
    uint32_t word2;
    std::vector<std::byte> payload;
  };

  explicit RingSnoop(Board& board, Duration period = std::chrono::microseconds(250));

  /// From now on, the ring whose header lies at `bytes` (the whole ring, header included). The
  /// cursor starts at the ring's write index: what was there before is not seen.
  RingId Watch(std::string name, std::span<std::byte> bytes);
  /// After the ring was laid out or reset afresh: the cursor goes back to 0 and reads what was
  /// published since.
  void Restart(RingId ring);
  /// Reads every ring's records published since the last look.
  void Look();

  const std::string& name(RingId ring) const { return rings_.at(ring).name; }
  const std::vector<Record>& records() const { return records_; }
  std::vector<const Record*> RecordsOf(RingId ring) const;
  /// Records whose layout made no sense (a zero length, a record past the write index); the
  /// cursor then jumps to the write index.
  unsigned errors() const { return errors_; }
  void Clear() { records_.clear(); }

 private:
  struct Watched {
    std::string name;
    std::span<std::byte> bytes;
    uint32_t cursor = 0;
  };
  void LookAt(RingId id, Watched& ring);

  Board& board_;
  Timer timer_;
  std::vector<Watched> rings_;
  std::vector<Record> records_;
  unsigned errors_ = 0;
};

/// The camera and the real aopfw on one board, board 172 with its chips unless fitted otherwise.
/// The host memory is the camera's; the hub sees it
/// at kHubWindow. Link k's rings lie in host memory, 16 KiB each way unless fitted otherwise; the
/// hub rings the camera at its doorbell page (offset 0x40 + 4k, value 0x5A, camera line 103) and
/// the camera rings the hub at host address 0x01A0_0000 + 4k (hub line 21 + k).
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
  std::array<std::unique_ptr<PeerDoorbell>, kLinks> hub_doorbells_;
};

}  // namespace rig
