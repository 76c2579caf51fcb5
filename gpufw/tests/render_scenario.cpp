// Renders from the host's side: vertex work that fills a parameter buffer and the pixel work that
// reads it, on their own channels, the pixel work waiting for the vertex stamp.
#include <algorithm>

#include "gpufw/tests/work_fixture.h"
#include "rig/board/failure.h"
#include "rig/hosts/gpu/gpu_health.h"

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

  /// One render on a buffer of four pages that its vertex work fills, and its last: the pixel
  /// work returns the pages and the firmware cleans the buffer up. Answers the buffer.
  uint64_t RenderOnFullBuffer() {
    const uint64_t buffer = work.ParamBuffer(kBuffer, 4, 5);
    work.LastRender(buffer);
    QueuePixel({.value = 1, .work_us = 20, .buffer = buffer}, 1);
    work.Push(vertex,
              work.Vertex(vertex, {.value = 1, .work_us = 40, .buffer = buffer, .pages = 4}));
    work.Kick(vertex);
    return buffer;
  }

  /// Vertex work that takes eight pages of a buffer of four stalls twice and asks the host.
  uint32_t AskForMemory(uint64_t buffer) {
    work.Push(vertex, work.Vertex(vertex, {.value = 1,
                                           .work_us = 80,
                                           .buffer = buffer,
                                           .pages = 8,
                                           .ask_host = true,
                                           .pixel_stamp_index = kPixelStamp,
                                           .pixel_value = 1}));
    work.Kick(vertex);
    std::vector<wire::GfxEvent> events;
    const auto asking = [](const wire::GfxEvent& event) {
      return event.type == wire::GfxEvent::kMemoryNeeded;
    };
    board.RunUntil(
        [&] {
          for (const wire::GfxEvent& event : work.ReadEvents()) events.push_back(event);
          return std::ranges::any_of(events, asking);
        },
        1s, "the request for memory");
    return std::bit_cast<wire::GfxMemoryNeededEvent>(*std::ranges::find_if(events, asking))
        .subqueue;
  }

  void Answer(uint32_t subqueue, bool grow) {
    driver().DeviceControl(wire::BufferGrowArguments{.type = 11,
                                                     .request = grow ? 1u : 0u,
                                                     .value = GpuWork::kBufferContext,
                                                     .queue = static_cast<uint8_t>(subqueue)});
  }

  static constexpr uint32_t kBuffer = 4;
  GpuWork::Channel& vertex;
  GpuWork::Channel& pixel;
};

INSTANTIATE_TEST_SUITE_P(Images, Render, kImages);

TEST_P(Render, PixelWorkRunsOnceAfterItsVertexWorkWithItsStamp) {
  Start();
  // The pixel work is kicked first: only its barrier holds it back.
  QueuePixel({.value = 1, .work_us = 30}, 1);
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
  EXPECT_EQ(work.Stamp(kVertexStamp), 1u);
  std::vector<uint32_t> bits = StampBits();
  std::ranges::sort(bits);
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  EXPECT_EQ(bits, (std::vector<uint32_t>{kVertexStamp, kPixelStamp}));
  EXPECT_EQ(work.Consumed(pixel), 2u);
  EXPECT_TRUE(model().stops().empty());
}

TEST_P(Render, PixelWorkGivesBackEveryPageAndTheBufferIsCleanedUpSilently) {
  Start();
  const uint64_t buffer = RenderOnFullBuffer();
  const std::vector<uint32_t> pages = work.PageList(buffer, 4);
  AwaitStamp(kPixelStamp, 1);
  // The leak check is on: a render that returned everything goes on to the next work.
  GpuWork::Channel& compute = work.AddChannel(2, 1, 42);
  Queue(compute, 1, 1, 10);
  AwaitStamp(42, 1);

  EXPECT_EQ(model().buffers().taken(), 4u);
  EXPECT_EQ(model().buffers().returned(), 4u);
  EXPECT_TRUE(model().buffers().held(kBuffer).empty());
  EXPECT_EQ(work.PageList(buffer, 4), pages) << "each page back where it came from";
  const auto& record = board.bus().At<wire::GfxParamBuffer>(buffer);
  EXPECT_EQ(record.loaded, wire::kNoBuffer) << "unloaded by the cleanup";
  EXPECT_EQ(record.head, record.tail);
  EXPECT_EQ(record.full, 0u);
}

TEST_P(Render, PagesThatTheGpuLostStopTheFirmwareAtTheEndOfTheRender) {
  Start();
  model().buffers().Lose(1);
  (void)RenderOnFullBuffer();
  EXPECT_EQ(CrashMessage(),
            "OrvParameterBufferCleanup: !!! Fatal Error: Parameter buffer pages leaked!");
}

TEST_P(Render, PagesThatTheGpuLostAreNotCheckedWithTheLeakCheckOff) {
  driver().config().leak_check = 0;
  Start();
  model().buffers().Lose(1);
  const uint64_t buffer = RenderOnFullBuffer();
  AwaitStamp(kPixelStamp, 1);
  GpuWork::Channel& compute = work.AddChannel(2, 1, 42);
  Queue(compute, 1, 1, 10);
  AwaitStamp(42, 1);
  const auto& record = board.bus().At<wire::GfxParamBuffer>(buffer);
  EXPECT_NE(record.head, record.tail);
}

TEST_P(Render, APageThatTheHostHandsOutWhileTheGpuHoldsItFailsTheRun) {
  Start();
  const uint64_t buffer = work.ParamBuffer(kBuffer, 4, 5, 8);
  const std::vector<uint32_t> held = work.PageList(buffer, 4);
  const uint32_t subqueue = AskForMemory(buffer);
  EXPECT_EQ(model().buffers().held(kBuffer), held);
  work.Feed(buffer, 1, held[0]);
  Answer(subqueue, /*grow=*/true);
  std::string failure;
  try {
    board.RunFor(1ms);
  } catch (const rig::Failure& caught) {
    failure = caught.what();
  }
  EXPECT_NE(failure.find("took page 0x" + Hex(held[0]) + " at 0 while it held it"),
            std::string::npos)
      << failure;
}

TEST_P(Render, DeclinedMemoryIsFreedByPartialRendersAndTheRenderEndsWithOnePixelStamp) {
  Start();
  // The vertex work takes three times what its buffer holds, and the host has nothing to give:
  // each time it is asked, the render's pixel work runs ahead on what the vertex work wrote so
  // far, gives its pages back, and the vertex work goes on after the partial render.
  const uint64_t buffer = work.ParamBuffer(kBuffer, 4, 5);
  work.LastRender(buffer);
  QueuePixel({.value = 1, .work_us = 20, .buffer = buffer}, 1);
  const size_t writes = gpu.gpu().main_writes().size();
  const uint64_t command = work.Vertex(vertex, {.value = 1,
                                                .work_us = 120,
                                                .tag = 8,
                                                .buffer = buffer,
                                                .pages = 12,
                                                .ask_host = true,
                                                .pixel_stamp_index = kPixelStamp,
                                                .pixel_value = 1});
  work.Push(vertex, command);
  work.Kick(vertex);
  uint32_t asked = 0;
  std::vector<wire::GfxEvent> events;
  board.RunUntil(
      [&] {
        for (const wire::GfxEvent& event : work.ReadEvents()) {
          events.push_back(event);
          if (event.type != wire::GfxEvent::kMemoryNeeded) continue;
          ++asked;
          Answer(std::bit_cast<wire::GfxMemoryNeededEvent>(event).subqueue, /*grow=*/false);
        }
        return work.Stamp(kPixelStamp) == 1;
      },
      1s, "the pixel stamp");

  EXPECT_EQ(asked, 2u);
  const auto vertex_runs = RunsOf(DataMasters::kVertex);
  const auto pixel_runs = RunsOf(DataMasters::kPixel);
  ASSERT_EQ(vertex_runs.size(), 1u);
  ASSERT_EQ(pixel_runs.size(), 3u) << "two partial renders and the render's own pixel work";
  EXPECT_LT(pixel_runs[1].end, vertex_runs[0].end);
  EXPECT_GE(pixel_runs[2].start, vertex_runs[0].end);
  EXPECT_EQ(work.Stamp(kVertexStamp), 1u);
  uint32_t pixel_stamps = 0;
  for (const wire::GfxEvent& event : events) {
    if (event.type != wire::GfxEvent::kStamps) continue;
    const auto stamps = std::bit_cast<wire::GfxStampsEvent>(event);
    pixel_stamps += stamps.bits[kPixelStamp / 64] >> (kPixelStamp % 64) & 1;
  }
  EXPECT_EQ(pixel_stamps, 1u) << "partial renders write no stamp";

  const auto& record = board.bus().At<wire::GfxParamBuffer>(buffer);
  EXPECT_EQ(record.partials_requested, 2u);
  EXPECT_EQ(record.partials_done, 2u);
  EXPECT_EQ(record.partial_resumes, 2u);
  EXPECT_EQ(board.bus().Read32(work.HighWater(command) + 8), 2u) << "resumes after a render";
  EXPECT_EQ(board.bus().Read32(work.HighWater(command) + 12), 1u) << "the first stall's resume";
  std::vector<uint64_t> modes;
  const auto& log = gpu.gpu().main_writes();
  for (size_t i = writes; i < log.size(); ++i) {
    if (log[i].offset == 0x10090) modes.push_back(log[i].value);
  }
  EXPECT_EQ(modes, (std::vector<uint64_t>{1, 2, 2}));

  // Every page came back, so the cleanup's leak check let the firmware go on.
  GpuWork::Channel& compute = work.AddChannel(2, 1, 42);
  Queue(compute, 1, 1, 10);
  AwaitStamp(42, 1);
  EXPECT_EQ(model().buffers().taken(), 12u);
  EXPECT_EQ(model().buffers().returned(), 12u);
  EXPECT_EQ(record.loaded, wire::kNoBuffer);
}

TEST_P(Render, PixelWorkWhoseCountersStandStillIsFoundStalledWithinTwentyOneChecks) {
  wire::GfxConfigRecord& config = driver().config();
  config.check_enabled = 1;
  config.check_period = 1;
  config.progress_checking = 1;
  config.progress_interval = 1'000;  // One check a millisecond, each a main check.
  Start();
  work.Push(pixel, work.Pixel(pixel, {.value = 1, .work_us = 50'000}));
  work.Kick(pixel);
  board.RunUntil([&] { return model().running() != 0; }, 1s, "the pixel work's start");
  // Work that moves is never taken for stalled; once its counters stand still it is found at
  // the class's next sample but one, ten checks apart.
  board.RunFor(5ms);
  EXPECT_FALSE(gpu.health().FaultReported());
  const rig::Time hung = board.now();
  model().Hang(DataMasters::kPixel);
  board.RunUntil([&] { return gpu.health().FaultReported(); }, 1s, "the stall");

  EXPECT_LE(board.now() - hung, 21ms);
  const uint64_t record = work.state_record(1);
  const wire::DataMasterLayout& layout = wire::kDataMasterLayouts[1];
  std::vector<uint32_t> verdicts;
  for (uint32_t c = 0; c < layout.halt_count; ++c)
    verdicts.push_back(board.bus().Read32(record + layout.halts[c]));
  EXPECT_EQ(std::ranges::count(verdicts, 2u), 1) << "the class of the pixel work";
  EXPECT_EQ(std::ranges::count(verdicts, 0u), 1) << "the idle class";
  EXPECT_EQ(driver().fault().state, wire::GfxFaultRecord::kHalted);
  EXPECT_EQ(driver().fault().hang_found, 1u);
  EXPECT_EQ(driver().fault().data_master, 1u);
  EXPECT_EQ(work.Stamp(kPixelStamp), 0u);
}

}  // namespace
}  // namespace gpufw_test
