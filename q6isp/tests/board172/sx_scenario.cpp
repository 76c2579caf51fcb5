// Six channels on board 172, five at once: phase A streams the rear cameras together, each
// delivering every frame its sensor model made once armed, in order and with consecutive counts;
// judged by the models' frame records (each host frame's time code names the model frame whose
// start latched it) and the host metadata's frame count. CTest runs a second of the phase; the
// full ten seconds are the DISABLED_ test and the run's row.
#include <array>
#include <cstdio>
#include <string>

#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace b172 = rig::board172;

/// The channels that stream together in phase A.
constexpr std::array<uint32_t, 3> kPhaseA = {0, 1, 4};

class SixStreams : public six_test::SixChannels {
 protected:
  void PhaseA(std::chrono::seconds span) {
    Boot();
    StartSystem();
    for (const uint32_t channel : kPhaseA) ASSERT_NO_FATAL_FAILURE(StreamChannel(channel));
    const rig::Time started = board.now();
    board.RunFor(span);
    // A frame is due once it had time to reach the host: two frame times.
    const rig::Time due =
        board.now() - 2 * std::chrono::milliseconds(1000 / b172::kFramesPerSecond);
    for (const uint32_t channel : kPhaseA) {
      const b172::StreamVerdict verdict = streams().Judge(channel, due);
      EXPECT_EQ(verdict.unmatched, 0u) << "channel " << channel;
      EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
      EXPECT_EQ(verdict.lost, 0u) << "channel " << channel;
      // 30 frames a second, less the first one or two before the interface is armed.
      EXPECT_NEAR(double(verdict.delivered), double(b172::kFramesPerSecond * span.count()), 3.0)
          << "channel " << channel;
    }
    (void)started;
    for (const auto& frame : frames().frames(b172::kCopyingChannel)) {
      EXPECT_TRUE(frame.metadata && frame.preview && frame.raw) << "pipeline mode 5 on channel 0";
    }
    for (const char* drop : b172::kDropLines) EXPECT_EQ(Occurrences(drop), 0u) << drop;
  }
};

TEST_F(SixStreams, PhaseAEveryChannelDeliversEveryModelFrameInOrder) { PhaseA(1s); }

TEST_F(SixStreams, DISABLED_PhaseAForTenSeconds) { PhaseA(10s); }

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
