// Arbitration of the shader units seen from the host: the weight, level and time-slice fields of
// the five unit registers while work of one or several GPU contexts runs. Every expected value is
// worked out by hand from the submission order that each test fixes.
#include "gpufw/tests/work_fixture.h"

namespace gpufw_test {
namespace {

/// The fields of one unit's arbitration register.
struct Arbitration {
  uint32_t level;
  uint32_t weight;
  uint32_t slice;
  bool operator==(const Arbitration&) const = default;
};

enum UnitRegister : uint64_t { kVertex = 0x10930, kPixel = 0x10938, kComputeQueue0 = 0x10198 };
constexpr uint64_t kApply = 0x10190;

class Arbiter : public Work {
 protected:
  Arbitration Unit(uint64_t offset) {
    const uint64_t value = gpu.gpu().main().Peek64(offset);
    return {static_cast<uint32_t>(value & 3), static_cast<uint32_t>(value >> 2 & 0x3F),
            static_cast<uint32_t>(value >> 8 & 0xFFFF)};
  }
  Arbitration Compute(uint32_t queue) { return Unit(kComputeQueue0 + 8 * queue); }
  void SetContext(const GpuWork::Channel& channel, uint32_t context) {
    board.bus().At<wire::WorkChannel>(channel.record).context = context;
  }
  int32_t QueueOf(const GpuWork::Channel& channel) {
    return board.bus().At<wire::WorkChannel>(channel.record).compute_queue;
  }
};

INSTANTIATE_TEST_SUITE_P(Images, Arbiter, kImages);

TEST_P(Arbiter, OneContextGetsFixedWeightsAndOpenSlices) {
  Start();
  GpuWork::Channel& channel = work.AddChannel(2, 1, 40);
  SetContext(channel, 7);
  Queue(channel, 1, 1, 300);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the job");
  // Its submission found no lane occupied and one context: fixed weights. Its bind, with one
  // context, opened every time slice to 0xFFFF.
  EXPECT_EQ(Unit(kVertex).weight, 6u);
  EXPECT_EQ(Unit(kPixel).weight, 17u);
  for (uint32_t q = 0; q < 3; ++q) EXPECT_EQ(Compute(q).weight, 5u) << "compute queue " << q;
  for (const uint64_t unit : {0x10930, 0x10938, 0x10198, 0x101A0, 0x101A8})
    EXPECT_EQ(Unit(unit).slice, 0xFFFFu) << std::hex << unit;
  EXPECT_EQ(gpu.gpu().main().Peek64(kApply) & 1, 1u);
}

TEST_P(Arbiter, SeveralContextsWeighTheUnitsByTheirMostUrgentLane) {
  Start();
  GpuWork::Channel& first = work.AddChannel(2, 1, 41);
  GpuWork::Channel& second = work.AddChannel(2, 1, 42);
  GpuWork::Channel& vertex = work.AddChannel(0, 2, 43);
  SetContext(first, 1);
  SetContext(second, 2);
  SetContext(vertex, 3);
  // The order is fixed: the first compute job is bound, then the second (a second context sets
  // the multi-context flag without reprogramming), and only then is vertex work submitted. Its
  // unit has no lane occupied, so its submission reprograms, now with dynamic weights.
  Queue(first, 1, 1, 2000);
  board.RunUntil([&] { return model().running() == 1; }, 1s, "the first job");
  Queue(second, 1, 1, 2000);
  board.RunUntil([&] { return model().running() == 2; }, 1s, "the second job");
  work.Push(vertex, work.Vertex(vertex, {.value = 1, .work_us = 200}));
  work.Kick(vertex);
  board.RunUntil([&] { return model().running() == 3; }, 1s, "the vertex job");

  // No work has retired, so every usage sum is 0. A unit with no lane has level 3 and key
  // 0x80000000; a compute queue holding level-1 work has key 1 << 29 and wins. The others are
  // more than 255 behind and get no share; the shares of level 1 add up to 32.
  const int32_t qa = QueueOf(first), qb = QueueOf(second);
  ASSERT_GE(qa, 0);
  ASSERT_GE(qb, 0);
  Arbitration expected[3] = {{3, 0, 0xFFFF}, {3, 0, 0xFFFF}, {3, 0, 0xFFFF}};
  if (qa == qb) {
    expected[qa] = {1, 32, 0xFFFF};  // 255 of 255: all 32, and 32 x 32 / 32.
  } else {
    expected[qa] = {1, 16, 0xFFFF};  // 255 of 510 each: 16, and 16 x 32 / 32.
    expected[qb] = {1, 16, 0xFFFF};
  }
  for (uint32_t q = 0; q < 3; ++q) EXPECT_EQ(Compute(q), expected[q]) << "compute queue " << q;
  EXPECT_EQ(Unit(kVertex), (Arbitration{3, 0, 0xFFFF})) << "its lane was still empty";
  EXPECT_EQ(Unit(kPixel), (Arbitration{3, 0, 0xFFFF})) << "no remainder: the shares made 32";
}

}  // namespace
}  // namespace gpufw_test
