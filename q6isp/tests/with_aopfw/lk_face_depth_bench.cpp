// What a projector window signal costs the camera image: board 172's infrared camera streaming
// with its pattern beside the real hub, the instructions that the image spends inside the capture
// filter's signal to the presence scanner (its send on the face-depth link included) over a
// second of frames, over the signals that reached the link.
#include <chrono>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "q6isp/wire/command.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/face_depth_link.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/peer_board.h"

namespace {

using namespace std::chrono_literals;

void WindowSignal(benchmark::State& state) {
  for (auto _ : state) {
    rig::Board board;
    rig::PeerBoard peers(board);
    peers.Boot();
    if (!peers.PlaceLinks().right() ||
        peers.client().Call(q6isp::wire::CISP_CMD_START, q6isp::wire::StartStopCommand{}).status !=
            q6isp::wire::Status::kDone) {
      state.SkipWithError("the links or the camera did not start");
      return;
    }
    rig::FrameHost frames(peers.camera().host());
    rig::FaceDepthLink link(peers, frames);
    if (!link.Stream().empty()) {
      state.SkipWithError("channel 3 did not stream");
      return;
    }
    board.RunFor(200ms);
    const size_t before = link.Signals().size();
    const uint64_t instructions = rig::CountInstructionsIn(
        "WindowSignal", "q6isp", "q6isp::projector::CaptureProjector::ProjectorBrevantSignal(*",
        [&] { board.RunFor(1s); });
    const size_t signals = link.Signals().size() - before;
    state.counters["signals"] = static_cast<double>(signals);
    state.counters["instructions"] =
        signals == 0 ? 0.0 : static_cast<double>(instructions) / static_cast<double>(signals);
  }
}
BENCHMARK(WindowSignal)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
