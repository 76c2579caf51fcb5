// What the real image takes while the wide camera streams on board 174: how long a second of the
// stream takes the rig, models and pixels included, and the image's footprint after it; and, under
// callgrind, the image's calls to its allocator once streaming. The tests run only when asked for
// by name, as `q6isp_bench` does.
#include <chrono>

#include <valgrind/callgrind.h>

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

/// Frames counted under callgrind once the stream has settled.
constexpr uint64_t kCountedFrames = 30;

/// Under callgrind, which `q6isp_bench` runs it in, the count is on only while the stream runs.
TEST_F(CoreStream, DISABLED_AllocatorCallsOnceStreaming) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(kSettlingFrames);
  CALLGRIND_START_INSTRUMENTATION;
  RunFrames(kCountedFrames);
  CALLGRIND_STOP_INSTRUMENTATION;
  q6isp_bench::RecordFigure("frames", double(kCountedFrames));
}

}  // namespace
