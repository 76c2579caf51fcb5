// The `with aopfw:` rows: the camera on board 172 and the real aopfw on one board, linked as the
// host places them, each row judged against the hub's truth as the ring snoop saw it, the
// models' and MotionWorld's.
#include "rig/runs/q6isp_aop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/camera/peer_motion.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/runs/q6isp_aop_links.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using Link = PeerBoard::Link;
namespace link = spu::camera_link;

constexpr Link kLinks[] = {Link::kMotion, Link::kControl, Link::kFaceDepth};
/// The handset rests, turns 60 degrees about z at 30 degrees a second, and rests again: 10 s.
constexpr Duration kRest = 2500ms, kTurn = 2s, kAfter = 5500ms;
constexpr double kDegrees = 60, kRate = 30;
/// The motion-capture filter's log flag (bit 1: every sample it decodes) and its property.
constexpr uint32_t kLogFlagProperty = 2305, kLogSamples = 2;
/// In a turn at 30 degrees a second, the hub's 10 ms prediction.
constexpr double kLead = kRate * 0.010;

class AopBench {
 public:
  explicit AopBench(Board& board) : peers(board), debug(peers.camera().host()) {}

  Status Property(uint32_t property, uint32_t value) {
    sCIspCmdChProperty command{};
    command.property = property;
    command.value = value;
    return peers.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, 0, command).status;
  }
  CaptureInfo Info() { return ReadCaptureInfo(debug); }
  uint32_t RateGet() {
    return peers.client().Call(CISP_CMD_CH_MC_DATARATE_GET, WordCommand{}).record.value;
  }
  std::string Log() { return peers.camera().host().log().text(); }

  PeerBoard peers;
  DebugClient debug;
};

/// The host's order, then a hub ping on each link: answered with the camera's time, at most 1 ms
/// after the hub sent it.
void LinksPlaced(RowGroup& group, AopBench& bench) {
  PeerBoard& peers = bench.peers;
  const PeerBoard::Placement placed = peers.PlaceLinks();
  size_t rings = 0, answered = 0;
  constexpr uint32_t kRingHeader = 192, kHubRingVersion = 7 << 16 | 6;
  for (const Link link : kLinks) {
    // Laid out by the hub: data size = size - 192, version 7 << 16 | 6.
    const PeerBoard::LinkPlace& place = peers.place(link);
    for (const uint32_t ring : {place.ring_a, place.ring_b}) {
      rings += peers.memory().Read<uint32_t>(ring) == place.size - kRingHeader &&
               peers.memory().Read<uint32_t>(ring + 4) == kHubRingVersion;
    }
    peers.snoop().Clear();
    const bool sent = peers.Ping(link) == 0;
    peers.camera().board().RunFor(2ms);
    const auto record = peers.PingRecord(link);
    const auto replies = peers.Messages(link, PeerBoard::kToHub);
    answered += sent && record && replies.size() == 1 &&
                replies[0].second.type == link::type::kPingReply &&
                record->camera_time >= record->sent && record->camera_time <= record->sent + 1000;
  }
  group.Check("three links placed",
              Format("%zu + %zu rings, %zu pings answered at board time", rings / 2,
                     rings - rings / 2, answered),
              placed.right() && rings == 2 * PeerBoard::kLinks && answered == PeerBoard::kLinks);
}

/// Ten seconds of motion with a turn in them: every sample that the hub sent reached the camera,
/// 5 ms apart, and the camera's attitudes turn as the world did.
void Motion(RowGroup& group, AopBench& bench) {
  PeerBoard& peers = bench.peers;
  Board& board = peers.camera().board();
  const bool logged = bench.Property(kLogFlagProperty, kLogSamples) == Status::kDone;
  board.RunUntil([&] { return !SnoopedSamples(peers).empty(); }, 3s, "the first motion sample");
  peers.snoop().Clear();
  const CaptureInfo before = bench.Info();
  const size_t log_start = bench.Log().size();
  const Time start = board.now();
  MotionWorld& world = peers.aop().world();
  world.Restart(start);
  world.Rest(kRest).Turn({0, 0, 1}, kDegrees, kRate).Rest(kAfter);
  board.RunFor(kRest + kTurn + kAfter);

  const std::vector<SnoopedSample> samples = SnoopedSamples(peers);
  const CaptureInfo info = bench.Info();
  size_t gaps = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    gaps += uint16_t(samples[i].sequence - samples[i - 1].sequence) != 1 ||
            samples[i].packet.timestamp - samples[i - 1].packet.timestamp != 5000;
  }
  const uint32_t received = info.received - before.received;
  group.Check("motion at 200 Hz",
              Format("%u samples = hub's %zu, %zu gaps, %u errors", received, samples.size(), gaps,
                     info.errors),
              logged && received == samples.size() && samples.size() >= 1999 && gaps == 0 &&
                  info.errors == 0 && info.skipped == 0 && info.min_interval >= 4750 &&
                  info.max_interval <= 5250);

  // The camera's own attitudes, as it printed each sample it decoded.
  const std::string log = bench.Log().substr(log_start);
  const std::vector<Attitude> attitudes = PrintedAttitudes(log, "Attitude");
  const std::vector<Attitude> predicted = PrintedAttitudes(log, "Predicted");
  const uint64_t turn_start = Microseconds(start + kRest);
  const uint64_t turn_end = Microseconds(start + kRest + kTurn);
  double turned = 0, lead = 0, truth = 0;
  bool matched =
      attitudes.size() == samples.size() && predicted.size() == samples.size() && !samples.empty();
  if (matched) {
    size_t before_turn = 0;
    while (before_turn + 1 < samples.size() &&
           samples[before_turn + 1].packet.timestamp < turn_start)
      ++before_turn;
    turned = AngleBetween(attitudes[before_turn], attitudes.back());
    const auto at = [](uint64_t us) { return Time(std::chrono::microseconds(us)); };
    truth = AngleBetween(world.At(at(samples[before_turn].packet.timestamp)).attitude,
                         world.At(at(samples.back().packet.timestamp)).attitude);
    double worst = kLead;
    size_t within = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const uint64_t t = samples[i].packet.timestamp;
      if (t < turn_start + 200'000 || t > turn_end - 50'000) continue;
      const double l = AngleBetween(attitudes[i], predicted[i]);
      if (std::abs(l - kLead) >= std::abs(worst - kLead)) worst = l;
      lead += l;
      ++within;
    }
    lead = within > 0 ? lead / within : 0;
    matched = within > 0 && std::abs(worst - kLead) <= 0.05;
  }
  group.Check("a 60 deg turn", Format("%+.2f deg, lead %+.2f deg; truth %.2f", turned, lead, truth),
              matched && std::abs(turned - kDegrees) <= 0.3 && std::abs(truth - kDegrees) < 0.01);
  (void)bench.Property(kLogFlagProperty, 0);
}

/// 2500 µs set through the camera: the hub's fusion interval follows and the samples come 2500 µs
/// apart in the hub's times; the camera's error count stays as it was.
void MotionRate(RowGroup& group, AopBench& bench) {
  PeerBoard& peers = bench.peers;
  const uint32_t first = bench.RateGet();
  const uint32_t errors = bench.Info().errors;
  WordCommand set{};
  set.value = 2500;
  const Status status = peers.client().Call(CISP_CMD_CH_MC_DATARATE_SET, set).status;
  peers.snoop().Clear();
  peers.camera().board().RunFor(200ms);
  const uint32_t read = bench.RateGet();
  const uint32_t hub = peers.MotionInterval();
  const std::vector<SnoopedSample> samples = SnoopedSamples(peers);
  size_t apart = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    apart += samples[i].packet.timestamp - samples[i - 1].packet.timestamp == 2500;
  const CaptureInfo info = bench.Info();
  group.Check("motion rate 2500 us",
              Format("set %d, read %u, samples 2500 us apart", int(status), read),
              first == 5000 && status == Status::kDone && read == 2500 && hub == 2500 &&
                  samples.size() > 1 && apart == samples.size() - 1 && info.errors == errors);
  set.value = 5000;
  (void)peers.client().Call(CISP_CMD_CH_MC_DATARATE_SET, set);
}

/// SUSPEND while the hub streams, the resume and the camera's three set-ups again: samples come
/// back within 10 ms and no gap is counted; the hub's side was not touched.
void CameraSuspends(RowGroup& group, AopBench& bench) {
  PeerBoard& peers = bench.peers;
  Board& board = peers.camera().board();
  const CaptureInfo before = bench.Info();
  const bool suspended = peers.client().Call(CISP_CMD_SUSPEND).status == Status::kDone;
  peers.camera().PowerOffWhenStopped();
  board.RunFor(1s);
  peers.camera().Resume();
  peers.snoop().Clear();
  const Time placed = board.now();
  bool set = true;
  for (const Link link : kLinks) set &= peers.SetCameraEndpoint(link) == 0;
  board.RunFor(50ms);
  const std::vector<SnoopedSample> resumed = SnoopedSamples(peers);
  const CaptureInfo after = bench.Info();
  const bool back = !resumed.empty() && resumed.front().at - placed <= 10ms;
  const uint32_t gaps = after.skipped - before.skipped;
  group.Check("camera suspends",
              Format("placed again, samples %s, %u gaps", back ? "resume" : "missing", gaps),
              suspended && set && back && gaps == 0 && after.errors == 0);
}

// ---- Stabilisation from the hub (package aop) ----
/// Stabiliser mode 1 on channel 0 while it streams: the handset rests, then turns 0.4 degrees
/// about x; the AD5844's lens (the chip model's) goes to the hub's turn projected through the
/// module's focal length, and the stabiliser measures it there (0x0741).
void StabiliserFromHub(RowGroup& group, AopBench& bench) {
  constexpr uint32_t kChannel = 0, kMotionMode = 1, kStopped = 0;
  constexpr double kTurnDegrees = 0.4, kTurnRate = 10;
  constexpr Duration kRest = 100ms, kTurnTime = 40ms, kSettle = 100ms;
  /// The module carries no focal length: the lens controller takes its project's, 3,960 um.
  constexpr double kFocal = 3960.0 * 256;
  PeerBoard& peers = bench.peers;
  Board& board = peers.camera().board();
  CameraClient& client = peers.client();
  const uint32_t word = CameraClient::ChannelWord(kChannel);
  const auto value = [](uint32_t v) { return sCIspCmdChValue<uint32_t>{.value = v}; };
  // Channel 0 streams raw frames with their host metadata, in the sizes its pools report.
  FrameHost frames(peers.camera().host());
  bool streaming =
      client.Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, word, sCIspCmdChValue32{}).status ==
      Status::kDone;
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const auto pools = client.Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, word, report)
                         .As<sCIspCmdChBufferPoolInfoGet>();
  for (const FrameHost::Kind kind : {FrameHost::Kind::kMetadata, FrameHost::Kind::kRaw}) {
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < pools.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
      if (pools.entries[i].index == FrameHost::HostPool(kChannel, kind))
        bytes = pools.entries[i].size;
    }
    streaming &= bytes != 0;
    if (bytes != 0) frames.Lend(kChannel, kind, bytes);
  }
  streaming &= client.Channel(CISP_CMD_CH_START, word).status == Status::kDone;
  streaming &= client.Channel(CISP_CMD_CH_OIS_RUN_MODE_SET, word, value(kMotionMode)).status ==
               Status::kDone;
  board.RunFor(kRest);
  const size_t before = SnoopedSamples(peers).size();
  // The turn follows the group's earlier script, from now.
  MotionWorld& world = peers.aop().world();
  world.Rest(std::max(Duration{}, board.now() - world.end()))
      .Turn({1, 0, 0}, kTurnDegrees, kTurnRate);
  board.RunFor(kTurnTime + kSettle);
  const std::vector<SnoopedSample> samples = SnoopedSamples(peers);
  const camera::Ad584xChip::LensPosition lens = peers.board172().focus().Position();
  struct PositionGet {
    sCIspControllerCmdHdrCh head;
    base::Le<int32_t> words[3];
  };
  const auto measured = client.Channel(CISP_CMD_CH_OIS_POSITION_GET, word, PositionGet{});
  double tx = 0, ty = 0;
  if (before > 0 && samples.size() > before) {
    const auto shift = ProjectedShift(AttitudeOf(samples[before - 1].packet, true),
                                      AttitudeOf(samples.back().packet, true), kFocal);
    tx = shift[0];
    ty = shift[1];
  }
  const bool right = streaming && samples.size() > before && std::abs(lens.x - tx / 256) <= 1 &&
                     std::abs(lens.y - ty / 256) <= 1 && measured.status == Status::kDone &&
                     std::abs(measured.At<int32_t>(12) - tx) <= 256;
  group.Check("stabiliser from hub",
              Format("lens x %+.2f um, y %+.2f; truth %+.2f", lens.x, lens.y, tx / 256), right);
  (void)client.Channel(CISP_CMD_CH_OIS_RUN_MODE_SET, word, value(kStopped));
  (void)client.Channel(CISP_CMD_CH_STOP, word);
  board.RunFor(50ms);
}
// ---- end of stabilisation from the hub ----

}  // namespace

void AopRows(Run& run) {
  RowGroup group(run, "with aopfw:");
  AopBench bench(group.board());
  bench.peers.Boot();
  // Channel commands need the system started.
  (void)bench.peers.client().Call(CISP_CMD_START, StartStopCommand{});
  LinksPlaced(group, bench);
  Motion(group, bench);
  MotionRate(group, bench);
  StabiliserFromHub(group, bench);
  // The rows of the link's other services go here, on the same board.
  AopLinkRows(group, bench.peers);
  CameraSuspends(group, bench);
}

}  // namespace rig
