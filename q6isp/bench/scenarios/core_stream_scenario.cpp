// What the real image takes while the wide camera streams on board 174: how long a second of the
// stream takes the rig, models and pixels included, and the image's footprint after it. The test
// runs only when asked for by name, as `q6isp_bench` does.
#include <chrono>

#include "q6isp/bench/scenarios/recorded_footprint.h"
#include "q6isp/tests/core/core_fixture.h"

namespace {

using namespace core_test;

/// Frames before the measured second, for the stream to settle.
constexpr uint64_t kSettlingFrames = 10;
/// About a second at configuration 8's 60 frames a second.
constexpr uint64_t kSecondOfFrames = 60;

class CoreStream : public CoreScenario {};

TEST_F(CoreStream, DISABLED_ASecondOfTheWideStream) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(kSettlingFrames);
  const auto start = std::chrono::steady_clock::now();
  RunFrames(kSecondOfFrames);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  // The wall time of one virtual second.
  const double virtual_ns = double(kSecondOfFrames) * double(wide_mode8::kFramePeriod.count());
  q6isp_bench::RecordFigure("wall_us", took.count() * 1e9 / virtual_ns);
  q6isp_bench::RecordFigure("frames", double(frames().frames(wide_mode8::kChannel).size()));
  q6isp_bench::ImageFootprint footprint(camera, debug);
  q6isp_bench::RecordFootprint(footprint, emulated());
}

}  // namespace
