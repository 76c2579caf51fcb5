// What the real image takes on board 172 with its six channels set up by START and phase A's
// channels streaming (a 30 fps preview each, as the six-channel scenarios stream them): how long a
// second of that stream takes the rig, models and pixels included, and then its kernel pools,
// heap, shared memory and (on the emulated core) stacks. The tests run only when asked for by
// name, as `q6isp_bench` does.
#include <chrono>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;

/// Time for every channel's first frames, before the measured second.
constexpr auto kSettling = 200ms;

class SixPhaseA : public six_test::SixChannels {};

TEST_F(SixPhaseA, DISABLED_ASecondOfPhaseA) {
  Boot();
  StartSystem();
  for (const uint32_t channel : rig::board172::kPhaseA) StreamChannel(channel);
  board.RunFor(kSettling);
  const auto start = std::chrono::steady_clock::now();
  board.RunFor(1s);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  q6isp_bench::RecordFigure("wall_us", took.count());
  q6isp_bench::RecordFigure("channels", double(rig::board172::kPhaseA.size()));
  q6isp_bench::ImageFootprint footprint(camera, debug);
  q6isp_bench::RecordFootprint(footprint, emulated());
}

}  // namespace
