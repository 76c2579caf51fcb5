// How long ten seconds of motion take the rig with the camera beside the real aopfw on one board:
// the links placed as the host places them, the hub's samples flowing, the hub's fusion, both
// images and the motion world included. The test runs only when asked for by name, as
// `q6isp_bench` does.
#include <chrono>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/with_aopfw/aop_fixture.h"

namespace {

using namespace std::chrono_literals;

class WithAopfw : public aop_test::AopScenario {};

TEST_F(WithAopfw, DISABLED_TenSecondsOfMotion) {
  PlaceLinks();
  AwaitMotion();
  const size_t before = Samples().size();
  const auto start = std::chrono::steady_clock::now();
  board.RunFor(10s);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  q6isp_bench::RecordFigure("wall_us", took.count());
  q6isp_bench::RecordFigure("samples", double(Samples().size() - before));
}

}  // namespace
