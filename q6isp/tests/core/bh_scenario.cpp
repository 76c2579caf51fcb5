// What the real image takes while the wide camera streams on board 174, for the bench: how long a
// second of the stream takes the rig, models and pixels included, and what the image's kernel
// pools, heap and stacks (on the emulated core, where they are real) hold after it. These run only
// when asked for by name (`q6isp_bench` does); each records its figures as the test's properties.
#include <algorithm>
#include <chrono>
#include <string>

#include "q6isp/bench/asked_stack.h"
#include "q6isp/bench/image_footprint.h"
#include "q6isp/tests/core/core_fixture.h"

namespace {

using namespace core_test;

/// Frames before the measured second, for the stream to settle.
constexpr uint64_t kSettlingFrames = 10;
/// About a second at configuration 8's 60 frames a second.
constexpr uint64_t kSecondOfFrames = 60;

class BhStream : public CoreScenario {
 protected:
  void Record(const std::string& key, double value) { RecordProperty(key, std::to_string(value)); }

  /// The kernel pools in use, the part of each never in use, the heap's high-water mark and each
  /// task's stack.
  void RecordFootprint() {
    q6isp_bench::ImageFootprint footprint(camera, debug);
    for (const auto& [name, pool] : footprint.Pools()) {
      Record(name, pool.in_use);
      Record(name + "_free", pool.total > 0 ? 1.0 - double(pool.watermark) / pool.total : 0.0);
    }
    Record("heap_watermark", static_cast<double>(footprint.HeapStatistics().allocated_watermark));
    double least = 1;
    for (const auto& [name, task] : footprint.Tasks()) {
      Record(name + "_stack", task.stack_size);
      Record(name + "_used", task.stack_used);
      least = std::min(least, 1 - task.stack_used / q6isp_bench::AskedStack(task.stack_size));
    }
    // Natively a task runs on a fiber that the kernel does not measure.
    if (emulated()) Record("least_unused", least);
  }
};

TEST_F(BhStream, DISABLED_ASecondOfTheWideStream) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(kSettlingFrames);
  const auto start = std::chrono::steady_clock::now();
  RunFrames(kSecondOfFrames);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  // The wall time of one virtual second.
  const double virtual_ns = double(kSecondOfFrames) * double(wide_mode8::kFramePeriod.count());
  Record("wall_us", took.count() * 1e9 / virtual_ns);
  Record("frames", static_cast<double>(frames().frames(wide_mode8::kChannel).size()));
  RecordFootprint();
}

}  // namespace
