// Six channels on board 172, five at once: phase A streams the rear cameras and the front camera
// together, each delivering every frame its sensor model made once armed, in order and with
// consecutive counts; judged by the models' frame records (each host frame's time code names the
// model frame whose start latched it) and the host metadata's frame count. Phase B then stops the
// super-wide camera and starts the time-of-flight camera on the sensor interface it shares with
// the infrared camera, the others streaming on. CTest runs short phases; ten seconds of phase A
// and five of phase B are the DISABLED_ tests and the run's row.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"

namespace {

using namespace std::chrono_literals;
namespace b172 = rig::board172;

/// Phase A streams channels 0-4 together; phase B stops the infrared and super-wide cameras and
/// starts the time-of-flight camera on the infrared camera's sensor interface. The front pair's
/// frames are judged by their counts and rate (board172_streams.h), the others by their models'
/// frames.
using b172::JudgedByCount;
using b172::kPhaseA;
using b172::kStoppedForPhaseB;
/// A frame is due once it had time to reach the host: two frame times.
constexpr rig::Duration kDueLag = 2 * std::chrono::milliseconds(1000 / b172::kFramesPerSecond);

using Span = std::chrono::milliseconds;

double Frames(Span span) {
  return b172::kFramesPerSecond * std::chrono::duration<double>(span).count();
}

class SixStreams : public six_test::SixChannels {
 protected:
  /// Boots, starts the system and streams phase A's channels; the board time they started.
  rig::Time StartPhaseA() {
    Boot();
    StartSystem();
    for (const uint32_t channel : kPhaseA) StreamChannel(channel);
    return board.now();
  }

  /// Every armed model frame of `channel` up to `due` at the host, in order, and at least
  /// `span`'s 30 a second (a channel started earlier has streamed a little longer).
  void ExpectEveryModelFrame(uint32_t channel, rig::Time due, Span span) {
    const b172::StreamVerdict verdict = streams().Judge(channel, due);
    EXPECT_EQ(verdict.unmatched, 0u) << "channel " << channel;
    EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
    EXPECT_EQ(verdict.lost, 0u) << "channel " << channel;
    // No more than the two frames after the due time.
    EXPECT_LE(verdict.delivered, verdict.expected + 2) << "channel " << channel;
    EXPECT_GE(double(verdict.expected), Frames(span) - 3.0) << "channel " << channel;
  }

  /// A front camera: host counts one after another, 30 frames a second since `started`.
  void ExpectCounts(uint32_t channel, rig::Time started, Span span) {
    const b172::CountVerdict verdict = streams().JudgeCounts(channel, started);
    EXPECT_GT(verdict.delivered, 0u) << "channel " << channel;
    EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
    EXPECT_NEAR(double(verdict.since), Frames(span), 2.0) << "channel " << channel;
  }

  /// `channel` by its counts or by its model's frames, as it is judged.
  void ExpectStreamed(uint32_t channel, rig::Time started, rig::Time due, Span span) {
    if (JudgedByCount(channel)) {
      ExpectCounts(channel, started, span);
    } else {
      ExpectEveryModelFrame(channel, due, span);
    }
  }

  void ExpectCopiesAndNoDrops() {
    for (const auto& frame : frames().frames(b172::kCopyingChannel)) {
      EXPECT_TRUE(frame.metadata && frame.preview && frame.raw) << "pipeline mode 5 on channel 0";
    }
    for (const char* drop : b172::kDropLines) EXPECT_EQ(Occurrences(drop), 0u) << drop;
  }

  /// Runs the board for `span`: the real seconds a board second took.
  double RealSecondsFor(Span span) {
    const auto real_start = std::chrono::steady_clock::now();
    board.RunFor(span);
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - real_start;
    return real.count() / std::chrono::duration<double>(span).count();
  }

  void PhaseA(Span span) {
    const rig::Time started = StartPhaseA();
    ASSERT_FALSE(HasFatalFailure());
    board.RunFor(span);
    for (const uint32_t channel : kPhaseA) {
      ExpectStreamed(channel, started, board.now() - kDueLag, span);
    }
    ExpectCopiesAndNoDrops();
  }

  /// Phase A for `a`, then the infrared and super-wide cameras stopped and the time-of-flight
  /// camera started with its built-in sequence for `b`: the wide, tele and front cameras stream on
  /// through both phases, the two stopped ones streamed until they stopped, and the
  /// time-of-flight camera fired its sequence's banks in order, every frame over its link.
  void PhaseB(Span a, Span b) {
    const rig::Time started = StartPhaseA();
    ASSERT_FALSE(HasFatalFailure());
    const double per_second_a = RealSecondsFor(a);
    for (const uint32_t channel : kStoppedForPhaseB) {
      ASSERT_TRUE(streams().Stop(channel)) << log();
    }
    const rig::Time stopped = board.now();
    ASSERT_EQ(streams().StreamTimeOfFlight(), "") << log();
    const double per_second_b = RealSecondsFor(b);
    // What a second of each phase takes here, for the bench's real-time budget.
    std::printf("a second of phase A: %.2f s, of phase B: %.2f s\n", per_second_a, per_second_b);
    // The commands between the phases take board time of their own.
    const auto elapsed = std::chrono::duration_cast<Span>(board.now() - started);
    for (const uint32_t channel : kPhaseA) {
      const bool stopped_for_b =
          std::ranges::find(kStoppedForPhaseB, channel) != kStoppedForPhaseB.end();
      if (stopped_for_b) {
        ExpectStreamed(channel, started, stopped - kDueLag, a);
      } else {
        ExpectStreamed(channel, started, board.now() - kDueLag, elapsed);
      }
    }
    ExpectCopiesAndNoDrops();
    auto& tof = dynamic_cast<rig::camera::sensors::Imx590Model&>(
        fitting.sensor(b172::kTimeOfFlightChannel));
    for (unsigned bank = 0; bank < rig::camera::sensors::Imx590Model::kBanks; ++bank) {
      EXPECT_EQ(uint32_t{tof.bank(bank)[0]} << 8 | tof.bank(bank)[1],
                b172::kBuiltinFirstFrame + bank)
          << "bank " << bank;
    }
    const auto& fired = tof.tof_frames();
    ASSERT_GE(fired.size(), rig::camera::sensors::Imx590Model::kBanks);
    for (size_t n = 0; n < fired.size(); ++n) EXPECT_EQ(fired[n].bank, n % 4) << "frame " << n;
    EXPECT_EQ(fitting.placed(b172::kTimeOfFlightChannel).feed().truths().size(), fired.size());
  }
};

TEST_F(SixStreams, PhaseAEveryChannelDeliversEveryModelFrameInOrder) { PhaseA(1s); }

TEST_F(SixStreams, DISABLED_PhaseAForTenSeconds) { PhaseA(10s); }

TEST_F(SixStreams, PhaseBTheTimeOfFlightCameraTakesTheSuperWideCamerasPlace) {
  PhaseB(500ms, 500ms);
}

TEST_F(SixStreams, DISABLED_PhaseBAfterTenSecondsOfPhaseA) { PhaseB(10s, 5s); }

/// The number after `label` in `text`; -1 when it is not there.
long long NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + label.size()));
}

// What the camera takes once phase A streams: its heap as the environment reports it, and the
// host memory it asked for: a measurement for the bench, which prints these beside their budgets.
TEST_F(SixStreams, DISABLED_MemoryOnceTheRearCamerasStream) {
  Boot();
  const std::string booted = debug.Text(rig::DebugClient::Command::kConfiguration);
  StartSystem();
  for (const uint32_t channel : kPhaseA) ASSERT_NO_FATAL_FAILURE(StreamChannel(channel));
  board.RunFor(1s);
  const std::string streaming = debug.Text(rig::DebugClient::Command::kConfiguration);
  const long long heap = NumberAfter(streaming, "Heap allocated space : ");
  const long long free = NumberAfter(streaming, "Heap free space : ");
  ASSERT_GT(heap, 0) << streaming;
  uint64_t shared = 0;
  for (const auto& [handle, block] : camera.memory().blocks()) shared += block.size;
  std::printf("heap allocated %lld (at boot %lld), free %lld; host memory asked %llu\n", heap,
              NumberAfter(booted, "Heap allocated space : "), free,
              static_cast<unsigned long long>(shared));
  EXPECT_GT(free, 0);
}

}  // namespace
