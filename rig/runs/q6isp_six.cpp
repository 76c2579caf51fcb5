// Board 172 (Z7v P1) booted afresh with the run's seed, its six channels set up by START. Phase
// A streams channels 0-4 for 10 s; phase B stops channels 3 and 4 and starts the time-of-flight
// camera's built-in sequence on channel 5 for 5 s. The frames at the host are held
// against the sensor models' records (board172_streams.h), the front pair's by count; the
// time-of-flight camera by the banks and frames its model was given.
#include "rig/runs/q6isp_six.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "q6isp/wire/command.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"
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

constexpr std::chrono::seconds kPhaseASpan{10}, kPhaseBSpan{5};
/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;
/// A frame is due once it had time to reach the host: two frame times.
constexpr Duration kDueLag = 2 * std::chrono::milliseconds(1000 / b172::kFramesPerSecond);

/// Whether the time-of-flight camera's model got the built-in sequence's first cycle: its banks
/// numbered from 10,000, its frames fired bank after bank, each over its link.
bool TimeOfFlightPlayed(Board172& fitting) {
  auto& tof =
      dynamic_cast<camera::sensors::Imx590Model&>(fitting.sensor(b172::kTimeOfFlightChannel));
  bool right = true;
  for (unsigned bank = 0; bank < camera::sensors::Imx590Model::kBanks; ++bank) {
    right = right && (uint32_t{tof.bank(bank)[0]} << 8 | tof.bank(bank)[1]) ==
                         b172::kBuiltinFirstFrame + bank;
  }
  const auto& fired = tof.tof_frames();
  for (size_t n = 0; n < fired.size(); ++n) right = right && fired[n].bank == n % 4;
  return right && fired.size() >= camera::sensors::Imx590Model::kBanks &&
         fitting.placed(b172::kTimeOfFlightChannel).feed().truths().size() == fired.size();
}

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
  right = right && TimeOfFlightPlayed(fitting);
  const double per_second = real.count() / double(kPhaseASpan.count());
  run.Check("six channels, five at once",
            failed.empty()
                ? Format("%zu of %zu frames lost; %.1f s a second", lost, delivered, per_second)
                : failed,
            right && failed.empty() && lost == 0);
}

}  // namespace rig
