// The hub as the camera's links see it, standing in for the always-on firmware: it lays out both
// rings of each link in host memory as the hub would (area = size - 192, format 7 or 6), writes
// its messages into ring A with the rig's own ring code (records tagged "AOP ", word 2 the link's
// key) and rings the camera, and reads ring B each time the camera rings the link's doorbell.
// It answers what the camera asks as a scenario sets it, and keeps a log of what the camera wrote.
//
//   HubPeer hub(camera, doorbells);
//   hub.CreateLink(Link::kMotion, {.to_camera = a, .from_camera = b, .size = 16 * 1024,
//                                  .doorbell = 0x0D40'0020});
//   hub.SendMotion(world, 5ms);
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/hosts/aop/host_ring.h"
#include "rig/hosts/camera/hub_messages.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "zizov/wire/camera_link.h"

namespace rig {

class CameraBoard;

class HubPeer {
 public:
  using Link = spu::camera_link::Link;
  static constexpr unsigned kLinks = 3;
  static constexpr uint32_t kRecordTag = 0x2050'4F41;  ///< "AOP ".
  static constexpr uint16_t kFormat = 7, kLegacyFormat = 6;

  struct LinkPlace {
    uint32_t to_camera;    ///< Ring A, host address.
    uint32_t from_camera;  ///< Ring B.
    uint32_t size;         ///< Of each ring, its 192-byte header included.
    uint32_t doorbell;     ///< Host address that the camera rings for ring B.
    uint16_t format = kFormat;
  };

  /// One message that the camera wrote.
  struct CameraRecord {
    Time at;
    Link link;
    uint32_t key;     ///< Word 2 of its ring record.
    uint32_t length;  ///< Bytes of the message, header included.
    hub::Message message;
  };

  HubPeer(CameraBoard& camera, LinkDoorbells& doorbells);

  /// Lays out both rings of the link and answers its doorbell from now on.
  void CreateLink(Link link, const LinkPlace& place);

  // Motion samples on link 0.

  /// From now on a sample of `world` every `period`, the first one period from now; sequence
  /// numbers count on from the last.
  void SendMotion(const MotionWorld& world, Duration period);
  void StopMotion() { motion_period_ = Duration::zero(); }
  /// One sample of `world` now, with the next sequence number.
  void SendMotionSample(const MotionWorld& world);
  /// The periodic samples hold off for `span` once, then go on with their period.
  void Pause(Duration span) { pause_ += span; }
  /// The next sample's sequence number is `next` (skip one: the current + 1; wrap past 65535,
  /// or 255 on format 6, by itself).
  void SetNextSequence(uint16_t next) { motion_sequence_ = next; }
  uint16_t next_sequence() const { return motion_sequence_; }
  /// The next sample goes twice behind one doorbell: first a copy with a flipped byte (the CRC's
  /// on format 6, the payload's last otherwise), then intact.
  void Corrupt(bool next) { corrupt_next_ = next; }
  /// The samples' length from now on: 78 (no bias, no rates), 82 (no rates) or the whole 94.
  void SetSampleLength(uint8_t length) { sample_length_ = length; }

  // Answers.

  /// Replies to the next motion-rate request (types 4 and 10) with `status` after `delay`,
  /// carrying `sequence` (the request's when empty); a rate get answers the last rate set.
  void AnswerRate(int32_t status, std::optional<uint16_t> sequence, Duration delay);
  /// The registers of a device on the hub's I2C bus `bus` at 7-bit `address`; reads answer from
  /// them (0 where unset) and writes land in them.
  std::map<uint16_t, uint8_t>& I2cRegisters(uint8_t bus, uint8_t address);
  /// The next I2C reply comes after `delay` (1 ms unless set), once.
  void I2cReplyDelay(Duration delay) { i2c_delay_ = delay; }
  /// Replies to the next projector command with `status` after `delay`; a detection-mode
  /// subscription's reply carries `state`, or the last one that Brevant sent.
  void AnswerHalvex(int32_t status, Duration delay,
                    std::optional<spu::camera_link::ScannerState> state = std::nullopt);
  /// Sends a presence-scan state message (type 234) on link 2, and keeps it for the replies.
  void Brevant(const spu::camera_link::ScannerState& state);
  /// Sends a ping (type 0) on the link.
  void Ping(Link link, std::span<const std::byte> data = {});
  /// The next reply the hub sends, on any link, goes out as `bend` leaves its bytes (cut short,
  /// a field changed), once.
  void BendNextReply(std::function<void(std::vector<std::byte>&)> bend) {
    bend_reply_ = std::move(bend);
  }
  /// Writes `bytes` as they stand as one message into the link's ring A and rings the camera: a
  /// message a scenario bent, cut short or made up.
  void SendBytes(Link link, std::span<const std::byte> bytes);
  /// The link's ring A (to the camera) or B, header first, as it lies in host memory: a scenario
  /// bends its header or records there.
  std::span<std::byte> RingBytes(Link link, bool to_camera);

  /// Every message that the camera wrote, in order.
  const std::vector<CameraRecord>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  /// The times of the motion samples sent, in order.
  const std::vector<Time>& motion_sent() const { return motion_sent_; }
  /// The last rate the camera set.
  uint32_t motion_rate() const { return motion_rate_; }

 private:
  struct LinkState {
    bool created = false;
    LinkPlace place{};
    HostRing to_camera;
    HostRing from_camera;
  };
  struct PendingAnswer {
    int32_t status;
    std::optional<uint16_t> sequence;
    Duration delay;
    std::optional<spu::camera_link::ScannerState> state;
  };

  LinkState& state(Link link) { return links_.at(static_cast<unsigned>(link)); }
  static uint32_t KeyOf(Link link);
  /// Writes one message into ring A; false when it had no room.
  bool Put(Link link, std::span<const std::byte> bytes);
  void RingCamera();
  void Send(Link link, const hub::Message& message);
  void MotionTick();
  std::vector<std::byte> MotionMessage(const MotionWorld& world, bool corrupt);
  void ReadFromCamera(Link link);
  void Answer(Link link, const hub::Message& request);
  void AnswerRateRequest(const hub::Message& request);
  void AnswerI2c(Link link, const hub::Message& request);
  void AnswerHalvexRequest(const hub::Message& request);

  CameraBoard& camera_;
  Board& board_;
  LinkDoorbells& doorbells_;
  std::array<LinkState, kLinks> links_{};
  std::vector<CameraRecord> log_;

  const MotionWorld* motion_world_ = nullptr;
  Duration motion_period_{};
  Duration pause_{};
  uint16_t motion_sequence_ = 1;
  bool corrupt_next_ = false;
  uint8_t sample_length_ = 94;  ///< The whole sample.
  std::vector<Time> motion_sent_;

  std::deque<PendingAnswer> rate_answers_;
  uint32_t motion_rate_ = 0;
  std::map<uint32_t, std::map<uint16_t, uint8_t>> i2c_devices_;
  Duration i2c_delay_ = std::chrono::milliseconds(1);
  std::deque<PendingAnswer> halvex_answers_;
  spu::camera_link::ScannerState scanner_{};
  std::function<void(std::vector<std::byte>&)> bend_reply_;
};

}  // namespace rig
