// Board 172's six channels beside the real aopfw: the links placed in the host's order and the
// hub streaming motion, phase A streams channels 0-4 together, phase B stops the infrared and
// super-wide cameras and starts the time-of-flight camera's built-in sequence. Every frame at the
// host is held against its sensor model (the front pair's by count, board172_streams.h), the
// time-of-flight camera's sequence against its model's banks, and the hub's samples, snooped on
// the motion ring, must come every 5 ms through both phases with the camera counting none lost.
#include <algorithm>
#include <chrono>

#include <gmock/gmock.h>

#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "rig/hosts/camera/board172_streams.h"

namespace {

using namespace std::chrono_literals;
namespace b172 = rig::board172;

constexpr auto kPhaseASpan = 300ms, kPhaseBSpan = 300ms;
/// A frame is due once it had time to reach the host: two frame times.
constexpr rig::Duration kDueLag = 2 * std::chrono::milliseconds(1000 / b172::kFramesPerSecond);
constexpr uint64_t kSampleMicroseconds = 5000;

class SixBesideTheHub : public aop_test::AopScenario {};

TEST_F(SixBesideTheHub, BothPhasesStreamWhileTheHubSendsEverySample) {
  ASSERT_NO_FATAL_FAILURE(StartSystem());
  ASSERT_NO_FATAL_FAILURE(PlaceLinks());
  ASSERT_NO_FATAL_FAILURE(AwaitMotion());
  peers.snoop().Clear();
  const aop_test::CaptureInfo before = Info();
  frames.emplace(peers.camera().host());
  rig::Board172Streams streams(peers.board172(), peers.client(), *frames);
  for (const uint32_t channel : b172::kPhaseA) ASSERT_EQ(streams.Stream(channel), "") << Log();
  const rig::Time started = board.now();
  board.RunFor(kPhaseASpan);
  for (const uint32_t channel : b172::kStoppedForPhaseB) ASSERT_TRUE(streams.Stop(channel));
  const rig::Time stopped = board.now();
  ASSERT_EQ(streams.StreamTimeOfFlight(), "") << Log();
  board.RunFor(kPhaseBSpan);

  for (const uint32_t channel : b172::kPhaseA) {
    const bool stopped_for_b =
        std::ranges::find(b172::kStoppedForPhaseB, channel) != b172::kStoppedForPhaseB.end();
    const rig::Time until = stopped_for_b ? stopped : board.now();
    const double expected =
        b172::kFramesPerSecond * std::chrono::duration<double>(until - started).count();
    if (b172::JudgedByCount(channel)) {
      const b172::CountVerdict verdict = streams.JudgeCounts(channel, started);
      EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
      EXPECT_NEAR(double(verdict.since), expected, 2.0) << "channel " << channel;
    } else {
      const rig::Time due = until - kDueLag;
      const b172::StreamVerdict verdict = streams.Judge(channel, due);
      EXPECT_EQ(verdict.unmatched + verdict.out_of_order + verdict.lost, 0u)
          << "channel " << channel;
      EXPECT_GE(double(verdict.expected),
                b172::kFramesPerSecond * std::chrono::duration<double>(due - started).count() - 3)
          << "channel " << channel;
    }
  }
  const b172::SequenceVerdict sequence = streams.JudgeSequence();
  EXPECT_TRUE(sequence.right()) << sequence.numbered_banks << " banks numbered, " << sequence.fired
                                << " fired, " << sequence.out_of_order << " out of order, "
                                << sequence.unreached << " never reached the interface";

  // The hub's samples through both phases: one every 5 ms, none skipped, each taken.
  const std::vector<aop_test::SnoopedSample> samples = Samples();
  size_t gaps = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    gaps += uint16_t(samples[i].sequence - samples[i - 1].sequence) != 1 ||
            samples[i].packet.timestamp - samples[i - 1].packet.timestamp != kSampleMicroseconds;
  }
  EXPECT_EQ(gaps, 0u);
  const aop_test::CaptureInfo after = Info();
  EXPECT_EQ(after.received - before.received, samples.size());
  EXPECT_EQ(after.skipped, before.skipped);
  EXPECT_EQ(after.errors, 0u);
  EXPECT_GE(double(samples.size()),
            std::chrono::duration<double>(board.now() - started).count() * 200 - 3);
  for (const char* drop : b172::kDropLines) EXPECT_EQ(Occurrences(drop), 0u) << drop;
}

}  // namespace
