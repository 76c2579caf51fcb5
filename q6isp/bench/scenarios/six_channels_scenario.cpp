// What the real image takes on board 172 with its six channels set up by START: its kernel pools,
// heap, shared memory and (on the emulated core) stacks. The test runs only when asked for by
// name, as `q6isp_bench` does.
#include <chrono>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;

class SixSetUp : public six_test::SixChannels {};

TEST_F(SixSetUp, DISABLED_AfterStart) {
  Boot();
  StartSystem();
  board.RunFor(100ms);
  q6isp_bench::ImageFootprint footprint(camera, debug);
  q6isp_bench::RecordFootprint(footprint, emulated());
}

}  // namespace
