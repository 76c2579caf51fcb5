// The back channel as the host sees it: trace points of the enabled types in batches, sent a flush
// period after the last point, or at once when a buffer of 64 is full and a further point comes.
#include <string>
#include <utility>
#include <vector>

#include "base/wire.h"
#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/back_channel.h"
#include "rig/devices/ombrel/engine.h"

namespace {

using namespace ombrel_scenario;
using namespace std::chrono_literals;
using Record = rig::ombrel::BackChannelHost::Record;
namespace wire = ::ombrel::wire;

constexpr uint64_t kTicksPerMillisecond = rig::ombrel::Engine::kTicksPerMicrosecond * 1000;
constexpr uint16_t kTraceBatch = 0x103, kTracePoint = 0x102;
/// The host commands' trace type: CBRYX_CMD_TRACE_ENABLE's mask bit 1.
constexpr uint32_t kHostCommandTypes = 1u << 1;

class BackChannel : public ProgramCalls {
 protected:
  void EnableTrace(uint32_t mask) {
    const sCBryxCmdTraceEnable enable{.header = Header(CBRYX_CMD_TRACE_ENABLE), .mask = mask};
    ASSERT_EQ(Command(enable).header.status, Status::kDone);
  }

  std::vector<wire::TraceBatch> Batches() {
    std::vector<wire::TraceBatch> batches;
    for (const Record* record : ombrel.back_channel().RecordsOf(kTraceBatch)) {
      EXPECT_EQ(record->bytes.size(), sizeof(wire::TraceBatch));
      batches.push_back(*base::Load<wire::TraceBatch>(std::span<const std::byte>(record->bytes)));
    }
    return batches;
  }

  const Record& BatchRecord(size_t index) {
    return *ombrel.back_channel().RecordsOf(kTraceBatch).at(index);
  }

  /// Type and code, and the first argument, of each point of a batch.
  static std::vector<std::pair<uint16_t, uint32_t>> PointsOf(const wire::TraceBatch& batch) {
    std::vector<std::pair<uint16_t, uint32_t>> points;
    for (uint32_t i = 0; i < batch.count; ++i) {
      EXPECT_EQ(batch.records[i].id.get(), kTracePoint);
      points.emplace_back(batch.records[i].type_code, batch.records[i].argument[0]);
    }
    return points;
  }
};

TEST_F(BackChannel, PointsOfEnabledTypesGoOutAFlushPeriodAfterTheLast) {
  EnableTrace(kHostCommandTypes);
  const uint32_t program = LoadP();
  board.RunUntil([&] { return !Batches().empty(); }, 100ms, "a trace batch");
  const auto batches = Batches();
  ASSERT_EQ(batches.size(), 1u);
  // The load's two points of type 1; the program manager's points of type 2 are not kept.
  EXPECT_THAT(PointsOf(batches[0]), testing::ElementsAre(std::pair<uint16_t, uint32_t>{0x100, 0},
                                                         std::pair<uint16_t, uint32_t>{0x101, 0}));
  EXPECT_EQ(batches[0].records[1].argument[0].get(), program);
  const uint64_t after = BatchRecord(0).time_code - batches[0].records[1].time_code;
  EXPECT_GE(after, 10 * kTicksPerMillisecond);
  EXPECT_LT(after, 11 * kTicksPerMillisecond);

  // With no type enabled nothing more is kept.
  EnableTrace(0);
  (void)Unload(program);
  board.RunFor(30ms);
  EXPECT_EQ(Batches().size(), 1u);
}

TEST_F(BackChannel, AFullBufferGoesAtTheNextPointAndTheRestAfterTheFlushPeriod) {
  EnableTrace(kHostCommandTypes);
  // Each load and unload posts four points: 0x100 and 0x101 at the load, 0x102 and 0x103 at the
  // unload.
  constexpr uint32_t kPointsPerCycle = 4, kCycles = 17;
  for (uint32_t i = 0; i < kCycles; ++i) ASSERT_EQ(Unload(LoadP()), Status::kDone);
  board.RunUntil([&] { return Batches().size() >= 2; }, 100ms, "two trace batches");
  const auto batches = Batches();
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(std::pair(batches[0].count.get(), batches[1].count.get()),
            std::pair(64u, kPointsPerCycle * kCycles - 64));
  std::vector<uint16_t> codes;
  for (const auto& batch : batches) {
    for (const auto& [code, argument] : PointsOf(batch)) codes.push_back(code);
  }
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0x100 + i % kPointsPerCycle) << i;
  // The full buffer left with the 65th point, the first of the second batch.
  EXPECT_LT(BatchRecord(0).time_code, batches[1].records[0].time_code + kTicksPerMillisecond);
  const uint32_t last = batches[1].count - 1;
  EXPECT_GE(BatchRecord(1).time_code - batches[1].records[last].time_code,
            10 * kTicksPerMillisecond);
}

}  // namespace
