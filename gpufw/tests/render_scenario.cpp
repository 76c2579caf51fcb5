// Renders from the host's side: vertex work that fills a parameter buffer and the pixel work that
// reads it, on their own channels, the pixel work waiting for the vertex stamp.
#include <algorithm>

#include "gpufw/tests/work_fixture.h"

namespace gpufw_test {
namespace {

class Render : public Work {
 protected:
  static constexpr uint32_t kVertexStamp = 40, kPixelStamp = 41;

  Render()
      : vertex(work.AddChannel(0, 1, kVertexStamp)), pixel(work.AddChannel(1, 1, kPixelStamp)) {}

  /// The render's pixel work, behind a barrier on its vertex work's stamp.
  void QueuePixel(const GpuWork::Job& job, uint32_t vertex_value) {
    work.Push(pixel, work.Barrier(pixel, job.value, kVertexStamp, vertex_value, false));
    work.Push(pixel, work.Pixel(pixel, job));
    work.Kick(pixel);
  }

  std::vector<DataMasters::Run> RunsOf(DataMasters::Unit unit) {
    std::vector<DataMasters::Run> runs;
    std::ranges::copy_if(model().runs(), std::back_inserter(runs),
                         [unit](const DataMasters::Run& run) { return run.unit == unit; });
    return runs;
  }

  GpuWork::Channel& vertex;
  GpuWork::Channel& pixel;
};

INSTANTIATE_TEST_SUITE_P(Images, Render, kImages);

TEST_P(Render, PixelWorkRunsOnceAfterItsVertexWorkWithItsStamp) {
  Start();
  // The pixel work is kicked first: only its barrier holds it back.
  QueuePixel({.value = 1, .work_us = 30, .tag = 7}, 1);
  board.RunFor(100us);
  EXPECT_TRUE(model().runs().empty());
  work.Push(vertex, work.Vertex(vertex, {.value = 1, .work_us = 40}));
  work.Kick(vertex);
  AwaitStamp(kPixelStamp, 1);

  const auto vertex_runs = RunsOf(DataMasters::kVertex);
  const auto pixel_runs = RunsOf(DataMasters::kPixel);
  ASSERT_EQ(vertex_runs.size(), 1u);
  ASSERT_EQ(pixel_runs.size(), 1u);
  EXPECT_GE(pixel_runs[0].start, vertex_runs[0].end);
  EXPECT_EQ(pixel_runs[0].end - pixel_runs[0].start, 30us);
  EXPECT_EQ(pixel_runs[0].work >> 32, 7u) << "the pixel unit's first two block values";
  EXPECT_EQ(work.Stamp(kVertexStamp), 1u);
  std::vector<uint32_t> bits = StampBits();
  std::ranges::sort(bits);
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  EXPECT_EQ(bits, (std::vector<uint32_t>{kVertexStamp, kPixelStamp}));
  EXPECT_EQ(work.Consumed(pixel), 2u);
  EXPECT_TRUE(model().stops().empty());
}

}  // namespace
}  // namespace gpufw_test
