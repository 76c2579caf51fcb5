// Board 172 (Z7v P1) booted afresh with the run's seed beside the hub's real image, its links
// placed and the motion link streaming, the camera's six channels set up by START. Phase A
// streams channels 0-4 for 10 s; phase B stops channels 3 and 4 and starts the time-of-flight
// camera's built-in sequence on channel 5 for 5 s. The frames at the host are held against the
// sensor models' records (board172_streams.h), the front pair's by count; the time-of-flight
// camera by the banks and frames its model was given; the hub's samples by the ring snoop.
#include "rig/runs/q6isp_six.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/wire/command.h"
#include "rig/hosts/camera/board172_streams.h"
#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/camera/peer_motion.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
namespace b172 = board172;

constexpr std::chrono::seconds kPhaseASpan{10}, kPhaseBSpan{5};
/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;
/// The hub's motion samples, 200 a second.
constexpr auto kSamplePeriod = std::chrono::microseconds(5000);
constexpr uint64_t kSampleMicroseconds = 5000;
/// A frame is due once it had time to reach the host: two frame times.
constexpr Duration kDueLag = 2 * std::chrono::milliseconds(1000 / b172::kFramesPerSecond);

size_t Occurrences(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

void SixChannelRows(Run& run) {
  RowGroup group(run, "");
  Board& board = group.board();
  // Board 172 with the hub's real image beside the camera, the motion link streaming.
  PeerBoard peers(board);
  CameraBoard& camera = peers.camera();
  camera.configuration().OnGo(kMsBESetupSource,
                              [](const camera::ConfigurationBlock::LatchedGo&) {});
  Board172& fitting = peers.board172();
  CameraClient& client = peers.client();
  peers.Boot();
  board.RunUntil(
      [&] { return camera.host().log().text().find("[ISP] CTRL READY\n") != std::string::npos; },
      10s, "the controller's ready line");
  FrameHost frames(camera.host());
  Board172Streams streams(fitting, client, frames);

  bool right = client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status == Status::kDone &&
               client.Call(CISP_CMD_START, StartStopCommand{}).status == Status::kDone;
  right = right && peers.PlaceLinks().right();
  board.RunUntil([&] { return !SnoopedSamples(peers).empty(); }, 3s, "the hub's first sample");
  peers.snoop().Clear();
  std::string failed;
  for (const uint32_t channel : b172::kPhaseA) {
    if (failed.empty()) failed = streams.Stream(channel);
  }
  const auto real_start = std::chrono::steady_clock::now();
  board.RunFor(kPhaseASpan);
  const std::chrono::duration<double> real = std::chrono::steady_clock::now() - real_start;
  for (const uint32_t channel : b172::kStoppedForPhaseB) right = right && streams.Stop(channel);
  const Time stopped = board.now();
  if (failed.empty()) failed = streams.StreamTimeOfFlight();
  board.RunFor(kPhaseBSpan);

  size_t delivered = 0, lost = 0;
  const Time due = board.now() - kDueLag;
  for (const uint32_t channel : b172::kPhaseA) {
    // At 30 frames a second, less the first one or two before the interface is armed.
    const bool phase_b =
        std::ranges::find(b172::kStoppedForPhaseB, channel) == b172::kStoppedForPhaseB.end();
    const auto span = kPhaseASpan + (phase_b ? kPhaseBSpan : std::chrono::seconds(0));
    size_t got = 0;
    if (b172::JudgedByCount(channel)) {
      const b172::CountVerdict verdict = streams.JudgeCounts(channel, Time{});
      got = verdict.delivered;
      lost += verdict.out_of_order;
    } else {
      const b172::StreamVerdict verdict = streams.Judge(channel, phase_b ? due : stopped - kDueLag);
      got = verdict.delivered;
      lost += verdict.lost + verdict.unmatched + verdict.out_of_order;
    }
    delivered += got;
    right = right && got + 3 >= b172::kFramesPerSecond * size_t(span.count());
  }
  for (const char* drop : b172::kDropLines) lost += Occurrences(camera.host().log().text(), drop);
  right = right && streams.JudgeSequence().right();
  // The hub streamed beside them: a sample every 5 ms through both phases, none missing.
  const std::vector<SnoopedSample> samples = SnoopedSamples(peers);
  size_t gaps = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    gaps += uint16_t(samples[i].sequence - samples[i - 1].sequence) != 1 ||
            samples[i].packet.timestamp - samples[i - 1].packet.timestamp != kSampleMicroseconds;
  }
  right = right && gaps == 0 &&
          samples.size() + 2 >= size_t((kPhaseASpan + kPhaseBSpan) / kSamplePeriod);
  const double per_second = real.count() / double(kPhaseASpan.count());
  run.Check("six channels, five at once",
            failed.empty()
                ? Format("%zu of %zu frames lost; %.1f s a second", lost, delivered, per_second)
                : failed,
            right && failed.empty() && lost == 0);
}

}  // namespace rig
