// The execution loop against the engine model: scheduling by priority, completions with their
// debug events and the output of each call, a job's abort on a stalled engine, and the frame-done
// time-out.
#include <random>
#include <set>
#include <string>

#include "base/wire.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/tests/back_channel_host.h"
#include "ombrelfw/wire/back_channel.h"
#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using kernel::wire::ExternalInterrupt;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace wire = ombrel::wire;
using Record = rig::ombrel::BackChannelHost::Record;

enum class Job : uint32_t { kCalls, kAbort, kTimeout, kBackChannel, kFiles };
constexpr char kDone[] = "engine probe done";
constexpr uint64_t kPmuBase = 0xD000'0000;

class ExecutionLoop : public rig::Scenario {
 protected:
  void Boot(Job job) {
    image.host().settings().boot_arguments = {static_cast<uint32_t>(job)};
    image.Boot();
    back_channel.Attach();
  }

  std::string Run(Job job) {
    Boot(job);
    image.host().AwaitLog(kDone, 5s);
    return image.host().log().text();
  }

  template <typename T>
  static T As(const Record& record) {
    return *base::Load<T>(std::span<const std::byte>(record.bytes).first(sizeof(T)));
  }

  rig::MarloBoard image{board, vrn::wire::kNeuralEngineBoard, "ombrel_engine_probe"};
  rig::ombrel::Engine engine{board, image.host_interface(), kPmuBase};
  rig::ombrel::BackChannelHost back_channel{image.host(), [this] { return engine.TimeCode(); }};

  void SetUp() override {
    image.wrapper().Connect(ExternalInterrupt(4), engine.task_manager().event_interrupt());
    image.wrapper().Connect(ExternalInterrupt(6), engine.task_manager().debug_interrupt());
  }
};

TEST_F(ExecutionLoop, CallsCompleteWithTheirEventsAndOutputs) {
  const std::string log = Run(Job::kCalls);
  for (int id = 0; id < 6; ++id) {
    const std::string request = "request " + std::to_string(id);
    EXPECT_THAT(log, HasSubstr(request + " event 0 starts 0 ends 0\n"));
    EXPECT_THAT(log, HasSubstr(request + " event 1 starts 4 ends 4\n"));
    EXPECT_THAT(log, HasSubstr("output " + std::to_string(id) + " right 1\n"));
  }
  EXPECT_EQ(engine.task_manager().lists_committed(), 6u);
  EXPECT_EQ(engine.task_manager().tds_run(), 24u);
  EXPECT_EQ(engine.task_manager().duplicate_nids(), 0u);
  // The first push takes NID 1; each later one the next free NID in order.
  EXPECT_EQ(engine.task_manager().committed_nids().front(), 1u);
  // A healthy engine is never reported as reset, and no trace point passes a mask of 0.
  EXPECT_TRUE(back_channel.RecordsOf(0x104).empty());
  EXPECT_TRUE(back_channel.RecordsOf(0x103).empty());
}

TEST_F(ExecutionLoop, AnAbortedJobEndsEveryRequestOnce) {
  engine.task_manager().Stall(true);
  const std::string log = Run(Job::kAbort);
  for (int id = 0; id < 5; ++id) {
    EXPECT_THAT(log, HasSubstr("request " + std::to_string(id) + " event 2"));
    EXPECT_THAT(log, Not(HasSubstr("request " + std::to_string(id) + " event 1")));
  }
  EXPECT_THAT(log, HasSubstr("aborted in hardware 2, waiting flushed 3\n"));
  EXPECT_EQ(engine.task_manager().aborts(4), 1u);
}

TEST_F(ExecutionLoop, AStalledListIsReportedAfterTwoSeconds) {
  engine.task_manager().Stall(true);
  const std::string log = Run(Job::kTimeout);
  EXPECT_THAT(log, HasSubstr("reset with 1 running\nreset after 2000 ms\n"));
  // The host hears of the reset with the id of the one program that was running.
  const auto resets = back_channel.RecordsOf(0x104);
  ASSERT_EQ(resets.size(), 1u);
  const auto reset = As<wire::ResetNotification>(*resets[0]);
  EXPECT_EQ(std::tuple(reset.phase.get(), reset.count.get(), reset.ids[0].get()),
            std::tuple(3u, uint16_t{1}, uint16_t{2}));
  EXPECT_EQ(resets[0]->bytes.size(), sizeof(wire::ResetNotification));
}

constexpr uint64_t kTicksPerMillisecond = rig::ombrel::Engine::kTicksPerMicrosecond * 1000;

/// The trace records of a batch, as (type << 8 | code, first argument).
std::vector<std::pair<uint16_t, uint32_t>> PointsOf(const wire::TraceBatch& batch) {
  std::vector<std::pair<uint16_t, uint32_t>> points;
  for (uint32_t i = 0; i < batch.count; ++i) {
    EXPECT_EQ(batch.records[i].id.get(), 0x102u);
    points.emplace_back(batch.records[i].type_code, batch.records[i].argument[0]);
  }
  return points;
}

TEST_F(ExecutionLoop, TracePointsReachTheHostInBatches) {
  Run(Job::kBackChannel);
  const auto batches = back_channel.RecordsOf(0x103);
  ASSERT_EQ(batches.size(), 3u);
  for (const Record* batch : batches) EXPECT_EQ(batch->bytes.size(), 3088u);

  // Two points of an enabled type; the masked one between them is not kept.
  const auto first = As<wire::TraceBatch>(*batches[0]);
  EXPECT_THAT(PointsOf(first), testing::ElementsAre(std::pair<uint16_t, uint32_t>{0x108, 1},
                                                    std::pair<uint16_t, uint32_t>{0x109, 5}));
  EXPECT_EQ(first.records[1].argument[3].get(), 8u);
  // The batch goes when the flush period has passed since the last point.
  const uint64_t after = batches[0]->time_code - first.records[1].time_code;
  EXPECT_GE(after, 10 * kTicksPerMillisecond);
  EXPECT_LT(after, 11 * kTicksPerMillisecond);

  // Seventy points: the first 64 go at the 65th, the other six a flush period after the last.
  const auto full = As<wire::TraceBatch>(*batches[1]);
  const auto rest = As<wire::TraceBatch>(*batches[2]);
  ASSERT_EQ(std::tuple(full.count.get(), rest.count.get()), std::tuple(64u, 6u));
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(full.records[i].argument[0].get(), i);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(rest.records[i].argument[0].get(), 64 + i);
  EXPECT_LT(batches[1]->time_code, rest.records[0].time_code + kTicksPerMillisecond);
  EXPECT_GE(batches[2]->time_code - rest.records[5].time_code, 10 * kTicksPerMillisecond);
}

TEST_F(ExecutionLoop, RecordsWaitForABufferAndLeaveInOrder) {
  Boot(Job::kBackChannel);
  image.host().AwaitLog("posting events", 1s);
  back_channel.Hold(true);
  board.RunFor(20ms);
  EXPECT_TRUE(back_channel.RecordsOf(0x300).empty());
  back_channel.Hold(false);
  image.host().AwaitLog(kDone, 1s);
  EXPECT_THAT(image.host().log().text(), HasSubstr("reset acknowledged, 0 in flight\n"));

  // 21 program events and a debug event: 15 went into buffers, the rest waited in the cache.
  const auto events = back_channel.RecordsOf(0x300);
  ASSERT_EQ(events.size(), 21u);
  std::set<uint32_t> tokens;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto event = As<wire::ProgramEvent>(*events[i]);
    EXPECT_EQ(event.uuid.get(), i < 20 ? 0x1000 + i : 0x3000u);
    EXPECT_EQ(std::tuple(event.programId.get(), event.processId.get(), event.procedureId.get()),
              std::tuple(7u, 3u, 1u));
    EXPECT_EQ(static_cast<uint32_t>(event.event.get()), i < 20 ? i % 3 : 1u);
    EXPECT_EQ(events[i]->bytes.size(), 32u);
    tokens.insert(event.header.token);
  }
  EXPECT_EQ(tokens.size(), events.size());
  const auto debug = back_channel.RecordsOf(0x302);
  ASSERT_EQ(debug.size(), 1u);
  const auto dbg = As<wire::DebugEvent>(*debug[0]);
  EXPECT_EQ(std::tuple(dbg.uuid.get(), dbg.value.get(), dbg.argument.get(), debug[0]->bytes.size()),
            std::tuple(uint64_t{0x2000}, 0x55u, 9u, size_t{40}));
  // Sequence numbers count every record, each in the token's high half.
  EXPECT_EQ((As<wire::ProgramEvent>(*events[20]).header.token >> 16) -
                (As<wire::ProgramEvent>(*events[0]).header.token >> 16),
            21u);

  // The reset notification lists the valid ids in order.
  const auto reset = As<wire::ResetNotification>(*back_channel.RecordsOf(0x104).at(0));
  EXPECT_EQ(std::tuple(reset.phase.get(), reset.count.get()), std::tuple(1u, uint16_t{3}));
  EXPECT_EQ(
      std::tuple(reset.ids[0].get(), reset.ids[1].get(), reset.ids[2].get(), reset.ids[3].get()),
      std::tuple(uint16_t{4}, uint16_t{9}, uint16_t{1}, uint16_t{0}));
}

TEST_F(ExecutionLoop, HostFilesAreReadAndWrittenBack) {
  const std::pair<const char*, size_t> references[] = {{"operationbuf.bin", 320},
                                                       {"actionbuf.bin", 832},
                                                       {"iobuf0.bin", 256000},
                                                       {"iobuf1.bin", 1433600},
                                                       {"iobuf2.bin", 200704}};
  std::mt19937 random(7);
  for (const auto& [name, size] : references) {
    std::vector<std::byte>& file = back_channel.files()[name];
    file.resize(size);
    for (std::byte& byte : file) byte = std::byte(random());
  }
  back_channel.files()["hello.txt"] = {std::byte{'h'}, std::byte{'e'}, std::byte{'l'},
                                       std::byte{'l'}, std::byte{'o'}};
  Boot(Job::kFiles);
  image.host().AwaitLog(kDone, 60s);
  const std::string log = image.host().log().text();
  EXPECT_THAT(log, HasSubstr("hello.txt has 5 bytes\nwrite 1\n"));
  EXPECT_THAT(log, HasSubstr("FileWrite invalid file out/b.txt\nempty write 0\n"));
  EXPECT_THAT(log, HasSubstr("self-test passed\n"));
  const std::vector<std::byte>& written = back_channel.files()["out/a.txt"];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data()), written.size()),
            "written by the firmware");
  EXPECT_EQ(back_channel.files().count("out/b.txt"), 0u);
  size_t copies = 0;
  for (int pass = 0; pass < 100; ++pass) {
    for (const auto& [name, size] : references) {
      const std::string copy = "ref" + std::to_string(pass) + "/" + name;
      ASSERT_EQ(back_channel.files().count(copy), 1u) << copy;
      copies += back_channel.files()[copy] == back_channel.files()[name];
    }
  }
  EXPECT_EQ(copies, 500u);
}

}  // namespace
