// Board 172 (Z7v P1) booted afresh with the run's seed, its six channels set up by START. Phase
// A streams channels 0, 1 and 4 for 10 s, phase B stops channel 4 and streams on for 5 s; each
// channel's frames at the host are held against its sensor model's records (board172_streams.h).
#include "rig/runs/q6isp_six.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "q6isp/wire/command.h"
#include "rig/hosts/camera/board172_streams.h"
#include "rig/hosts/camera/board_172.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
namespace b172 = board172;

constexpr std::array<uint32_t, 2> kPhaseB = {0, 1};
constexpr uint32_t kStoppedForPhaseB = 4;
constexpr std::chrono::seconds kPhaseASpan{10}, kPhaseBSpan{5};
/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;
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
  CameraBoard camera(board, "q6isp", b172::Settings());
  camera.configuration().OnGo(kMsBESetupSource,
                              [](const camera::ConfigurationBlock::LatchedGo&) {});
  Board172 fitting(camera);
  CameraClient client(camera.host());
  camera.Boot();
  client.AwaitReady();
  board.RunUntil(
      [&] { return camera.host().log().text().find("[ISP] CTRL READY\n") != std::string::npos; },
      10s, "the controller's ready line");
  FrameHost frames(camera.host());
  Board172Streams streams(fitting, client, frames);

  bool right = client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status == Status::kDone &&
               client.Call(CISP_CMD_START, StartStopCommand{}).status == Status::kDone;
  std::string failed;
  for (const uint32_t channel : board172::kPhaseA) {
    if (failed.empty()) failed = streams.Stream(channel);
  }
  const auto real_start = std::chrono::steady_clock::now();
  board.RunFor(kPhaseASpan);
  const std::chrono::duration<double> real = std::chrono::steady_clock::now() - real_start;
  right = right && streams.Stop(kStoppedForPhaseB);
  board.RunFor(kPhaseBSpan);

  size_t delivered = 0, lost = 0;
  const Time due = board.now() - kDueLag;
  for (const uint32_t channel : board172::kPhaseA) {
    const Time channel_due = channel == kStoppedForPhaseB ? due - kPhaseBSpan : due;
    const b172::StreamVerdict verdict = streams.Judge(channel, channel_due);
    delivered += verdict.delivered;
    lost += verdict.lost + verdict.unmatched + verdict.out_of_order;
    // At 30 frames a second, less the first one or two before the interface is armed.
    const bool phase_b = channel != kStoppedForPhaseB;
    const auto span = kPhaseASpan + (phase_b ? kPhaseBSpan : std::chrono::seconds(0));
    right = right && verdict.delivered + 3 >= b172::kFramesPerSecond * size_t(span.count());
  }
  for (const char* drop : b172::kDropLines) lost += Occurrences(camera.host().log().text(), drop);
  (void)kPhaseB;
  const double per_second = real.count() / double(kPhaseASpan.count());
  run.Check("six channels, five at once",
            failed.empty()
                ? Format("%zu of %zu frames lost; %.1f s a second", lost, delivered, per_second)
                : failed,
            right && failed.empty() && lost == 0);
}

}  // namespace rig
