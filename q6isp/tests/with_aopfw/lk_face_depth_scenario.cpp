// The face-depth link: board 172's infrared camera streams at 30 fps with its projector playing
// a flood and three dots, beside the real hub. The projector subscribes to the hub's presence
// scanner, announces its sessions and opens the scanner a window between its pulses; a covered
// handset stops it at its pulse limit until uncovered. Judged by the records the ring snoop saw
// on the face-depth link, the projector chip's emission log and the hub's proximity chip's
// measurement log, all in board time, and the driver's pulse limit in closed form.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "rig/hosts/camera/face_depth_link.h"

namespace aop_test {
namespace {

using Pulse = rig::FaceDepthLink::Pulse;
using Signal = rig::FaceDepthLink::Signal;

/// What a window's close may lie off 1,020 µs before the next pulse, or its open's end off the
/// close: the timer's interrupt and the send over the link.
constexpr rig::Duration kWindowSlack = 100us;
/// Bit 4 of a scanner state's value: the handset in a pocket.
constexpr uint16_t kInPocket = 1u << 4;
constexpr char kDetected[] = "FrontIR: Brevant in pocket state detected\n";
constexpr char kCleared[] = "FrontIR: Brevant in pocket state cleared\n";
constexpr char kOff[] = "Pulses exceed limit. Projector Off.";
constexpr char kBackOn[] = "Pulses resumed. Projector Back On.";

class FaceDepth : public AopScenario {
 protected:
  void SetUp() override {
    AopScenario::SetUp();
    PlaceLinks();
    StartSystem();
    frames.emplace(peers.camera().host());
    link.emplace(peers, *frames);
    ASSERT_EQ(link->Stream(), "") << Log();
    streaming = board.now();
  }

  /// The scanner states on ring A of the face-depth link: their board time and value.
  std::vector<std::pair<rig::Time, uint16_t>> ScannerStates() {
    std::vector<std::pair<rig::Time, uint16_t>> states;
    for (const auto& [at, m] : peers.Messages(Link::kFaceDepth, PeerBoard::kToCamera)) {
      if (m.type != link::type::kScannerState) continue;
      if (const auto state = base::Load<link::ScannerState>(m.payload))
        states.emplace_back(at, state->value);
    }
    return states;
  }
  /// Runs until `text` is in the log `count` times; the board time then.
  rig::Time AwaitLine(std::string_view text, rig::Duration timeout, size_t count = 1) {
    board.RunUntil([&] { return Occurrences(text) >= count; }, timeout, std::string(text));
    return board.now();
  }

  void ExpectWindowsBetweenPulses(std::chrono::seconds span);
  void ExpectPocketStopsProjector();

  std::optional<rig::FaceDepthLink> link;
  rig::Time streaming{};
};

// The projector subscribes to the scanner's report and announces its session; each frame it
// opens a window after its pulse and closes it 1,020 µs before the next. "isphalvex" holds the
// last signal it received. Over the span the hub scans every second, never during a pulse.
void FaceDepth::ExpectWindowsBetweenPulses(std::chrono::seconds span) {
  board.RunFor(span);
  const size_t frames = span.count() * rig::FaceDepthLink::kFramesPerSecond - 10;

  // Type 32 on ring B, answered by 160 with its sequence and status 0.
  std::optional<uint16_t> subscribed;
  for (const auto& [at, m] : peers.Messages(Link::kFaceDepth, PeerBoard::kToHub)) {
    if (m.type == link::type::kHalvexCommand && !subscribed) subscribed = m.sequence;
  }
  ASSERT_TRUE(subscribed.has_value());
  bool answered = false;
  for (const auto& [at, m] : peers.Messages(Link::kFaceDepth, PeerBoard::kToCamera)) {
    answered |= m.type == link::type::kHalvexSubscribeReportReply && m.sequence == *subscribed &&
                m.payload.size() >= 4 && base::Load<uint32_t>(m.payload).value() == 0;
  }
  EXPECT_TRUE(answered);

  const std::vector<Signal> signals = link->Signals();
  ASSERT_FALSE(signals.empty());
  // The session: state 1, phase 1, the frame period in µs as the sensor model runs it.
  const std::vector<rig::Time> starts = link->FrameStarts();
  ASSERT_GE(starts.size(), frames);
  const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
      starts.back() - starts[starts.size() - 2]);
  // Announced at the start, then with the frame period once the first frame gave it.
  EXPECT_EQ(signals.front().two, 2);
  EXPECT_EQ(signals.front().state, 1);
  EXPECT_EQ(signals.front().phase, rig::FaceDepthLink::kAnnounced);
  const auto announced = std::ranges::find_if(signals, [&](const Signal& s) {
    return s.phase == rig::FaceDepthLink::kAnnounced && s.value != 0;
  });
  ASSERT_NE(announced, signals.end());
  EXPECT_EQ(announced->state, 1);
  EXPECT_NEAR(double(announced->value), double(period.count()), 1.0);

  // Every pulse after the first frames has its window closed 1,020 µs before it, opened after
  // the pulse before for the time up to that close.
  const std::vector<Pulse> pulses = link->Pulses();
  ASSERT_GE(pulses.size(), frames);
  size_t windows = 0;
  for (size_t i = 2; i < pulses.size(); ++i) {
    const Signal* close = nullptr;
    const Signal* open = nullptr;
    for (const Signal& s : signals) {
      if (s.at <= pulses[i - 1].off || s.at >= pulses[i].on) continue;
      if (s.phase == rig::FaceDepthLink::kWindowOpens && open == nullptr) open = &s;
      if (s.phase == rig::FaceDepthLink::kWindowCloses) close = &s;
    }
    ASSERT_TRUE(open != nullptr && close != nullptr) << "pulse " << i;
    const rig::Duration guard = pulses[i].on - close->at;
    EXPECT_LE(guard, 1020us + kWindowSlack) << "pulse " << i;
    EXPECT_GE(guard, 1020us - kWindowSlack) << "pulse " << i;
    const rig::Duration planned = open->at + std::chrono::microseconds(open->value) - close->at;
    EXPECT_LE(planned, kWindowSlack) << "pulse " << i;
    EXPECT_GE(planned, -kWindowSlack) << "pulse " << i;
    ++windows;
  }
  EXPECT_EQ(windows, pulses.size() - 2);

  // Property 74 of "isphalvex", read just after a window opened (none other comes for ms).
  const size_t before = link->Signals().size();
  board.RunUntil(
      [&] {
        const auto now = link->Signals();
        return now.size() > before && now.back().phase == rig::FaceDepthLink::kWindowOpens;
      },
      100ms, "a window opens");
  board.RunFor(2ms);
  const auto last = peers.GetLinkProperty(link::property::kLastPayload);
  ASSERT_EQ(last.status, 0u);
  EXPECT_EQ(last.payload, link->Signals().back().payload);

  // The hub's scans: one at least each second, none over a pulse.
  EXPECT_TRUE(link->ScansEverySecond(streaming));
  EXPECT_GE(link->Scans(streaming).size(), size_t(span.count()));
  EXPECT_EQ(link->Overlaps(streaming), 0u);
}

TEST_F(FaceDepth, TheProjectorOpensTheScannerAWindowBetweenItsPulses) {
  ExpectWindowsBetweenPulses(2s);
}

// The ten seconds; 5 s natively, 43 s on arm64.
TEST_F(FaceDepth, DISABLED_TheProjectorsWindowsForTenSeconds) { ExpectWindowsBetweenPulses(10s); }

// A cover on the hub's proximity sensor puts the handset in a pocket: the camera learns it from
// the hub's scanner state, counts the projector's firing frames and, at the frame that reaches
// the driver's pulse limit, puts the projector into protection mode, where only every eleventh
// request fires, as the reduced dot or flood; the cover's removal brings the pattern back at the
// next frame start.
void FaceDepth::ExpectPocketStopsProjector() {
  board.RunFor(1s);
  peers.aop().proximity().Cover(true);
  const rig::Time covered = board.now();
  board.RunUntil(
      [&] {
        for (const auto& [at, value] : ScannerStates())
          if (at >= covered && (value & kInPocket) != 0) return true;
        return false;
      },
      1s, "a scanner state in a pocket");
  const rig::Time detected = AwaitLine(kDetected, 200ms);
  const rig::Time off = AwaitLine(kOff, 10s);

  // The counted frames: from the frame whose check met the pocket state on, each judging the
  // pulse that ended at its start, up to the first dot frame at the dot's limit.
  ASSERT_LT(rig::FaceDepthLink::DotLimit(), rig::FaceDepthLink::FloodLimit());
  const std::optional<size_t> limit_frame = link->LimitFrame(link->FrameAt(detected));
  ASSERT_TRUE(limit_frame.has_value());
  const size_t at_off = link->FrameAt(off);
  EXPECT_EQ(at_off, *limit_frame) << "dot limit " << rig::FaceDepthLink::DotLimit();
  const std::vector<rig::Time> starts = link->FrameStarts();

  // Covered: the request of the frame that switched off still fires; then only a reduced dot or
  // flood, one frame in eleven.
  board.RunFor(1s);
  const rig::Time uncovered = board.now();
  std::vector<Pulse> after;
  for (const Pulse& p : link->Pulses())
    if (p.on > starts[at_off] && p.off <= uncovered) after.push_back(p);
  ASSERT_GE(after.size(), 3u);
  EXPECT_TRUE(after.front().dot() && after.front().iout0 != 0);
  for (size_t i = 1; i < after.size(); ++i) EXPECT_TRUE(after[i].reduced()) << i;
  for (size_t i = 2; i < after.size(); ++i) {
    EXPECT_NEAR(double((after[i].on - after[i - 1].on).count()),
                double(11 * (starts[1] - starts[0]).count()), 2e5)
        << i;
  }

  // Uncovered: the state clears, and the next frame start brings the pattern back.
  peers.aop().proximity().Cover(false);
  board.RunUntil(
      [&] {
        for (const auto& [at, value] : ScannerStates())
          if (at >= uncovered && (value & kInPocket) == 0) return true;
        return false;
      },
      1s, "a scanner state out of the pocket");
  const rig::Time cleared = AwaitLine(kCleared, 200ms);
  const rig::Time back = AwaitLine(kBackOn, 100ms);
  EXPECT_LE(back - cleared, 40ms);
  board.RunFor(200ms);
  size_t full = 0;
  for (const Pulse& p : link->Pulses()) full += p.on > back && (p.iout0 != 0 || p.flood());
  EXPECT_GE(full, 5u);
  EXPECT_EQ(Occurrences(kOff), 1u);
}

// The host stops the channel (inside the front cameras' wrapper, whose task answers the stop):
// the projector closes its session with the scanner and unsubscribes, and fires no more.
TEST_F(FaceDepth, StoppingTheChannelEndsTheProjectorsSessionWithTheHub) {
  board.RunFor(300ms);
  const size_t signals = link->Signals().size();
  ASSERT_TRUE(link->Stop());
  const rig::Time stopped = board.now();
  board.RunFor(100ms);
  const std::vector<Signal> after = link->Signals();
  ASSERT_GT(after.size(), signals);
  EXPECT_EQ(after.back().phase, rig::FaceDepthLink::kStopped);
  std::optional<uint16_t> unsubscribed;
  for (const auto& [at, m] : peers.Messages(Link::kFaceDepth, PeerBoard::kToHub)) {
    if (m.type == link::type::kHalvexCommand + 1) unsubscribed = m.sequence;
  }
  ASSERT_TRUE(unsubscribed.has_value());
  bool answered = false;
  for (const auto& [at, m] : peers.Messages(Link::kFaceDepth, PeerBoard::kToCamera)) {
    answered |= m.type == link::type::kHalvexUnsubscribeReportReply &&
                m.sequence == *unsubscribed && m.payload.size() >= 4 &&
                base::Load<uint32_t>(m.payload).value() == 0;
  }
  EXPECT_TRUE(answered);
  for (const Pulse& p : link->Pulses()) EXPECT_LT(p.on, stopped);
}

// Five seconds of streaming: natively in CTest; the same on arm64 (35 s) by hand.
TEST_F(FaceDepth, InAPocketThePulseLimitStopsTheProjectorUntilUncoveredNativeOnly) {
  ExpectPocketStopsProjector();
}
TEST_F(FaceDepth, DISABLED_InAPocketThePulseLimitStopsTheProjectorUntilUncovered) {
  ExpectPocketStopsProjector();
}

}  // namespace
}  // namespace aop_test
