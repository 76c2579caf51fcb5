// Six channels on board 172, five at once: phase A streams the rear cameras and the front camera
// together, each delivering every frame its sensor model made once armed, in order and with
// consecutive counts; judged by the models' frame records (each host frame's time code names the
// model frame whose start latched it) and the host metadata's frame count. CTest runs a second of
// the phase; the full ten seconds are the DISABLED_ test and the run's row.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace b172 = rig::board172;

/// The channels that stream together in phase A, and those of them whose host frames name their
/// model frames by time code. The front camera's classic line stamps its frames 5.5 ms after the
/// sensor interface latched the frame start (and its first frame with 200,000), so its frames are
/// judged by count and rate alone.
constexpr std::array<uint32_t, 4> kPhaseA = {0, 1, 2, 4};
constexpr std::array<uint32_t, 3> kJudgedByModel = {0, 1, 4};
constexpr uint32_t kFrontChannel = 2;
/// The host metadata's frame count.
constexpr size_t kFrameCountOffset = 12;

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
    const double per_span = double(b172::kFramesPerSecond * span.count());
    for (const uint32_t channel : kJudgedByModel) {
      const b172::StreamVerdict verdict = streams().Judge(channel, due);
      EXPECT_EQ(verdict.unmatched, 0u) << "channel " << channel;
      EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
      EXPECT_EQ(verdict.lost, 0u) << "channel " << channel;
      // Every armed model frame up to the due time and no more than the two after it, at least
      // the span's 30 a second (a channel started earlier has streamed a little longer).
      EXPECT_LE(verdict.delivered, verdict.expected + 2) << "channel " << channel;
      EXPECT_GE(double(verdict.expected), per_span - 3.0) << "channel " << channel;
    }
    // The front camera: host counts one after another, 30 frames a second since it started.
    const auto& front = frames().frames(kFrontChannel);
    size_t since_started = 0;
    for (size_t i = 0; i < front.size(); ++i) {
      uint32_t count = 0;
      ASSERT_GE(front[i].host_metadata.size(), kFrameCountOffset + sizeof(count));
      std::memcpy(&count, front[i].host_metadata.data() + kFrameCountOffset, sizeof(count));
      EXPECT_EQ(count, i + 1) << "front frame " << i;
      since_started += front[i].time >= started;
    }
    EXPECT_NEAR(double(since_started), per_span, 2.0);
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
