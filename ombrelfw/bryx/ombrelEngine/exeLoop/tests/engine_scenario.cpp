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

enum class Job : uint32_t { kCalls, kAbort, kTimeout, kBackChannel, kFiles, kPower };
constexpr char kDone[] = "engine probe done";
constexpr uint64_t kPmuBase = 0xD000'0000;

class ExecutionLoop : public rig::Scenario {
 protected:
  void Boot(Job job) {
    image.host().settings().boot_arguments = {static_cast<uint32_t>(job),
                                              static_cast<uint32_t>(kPmuBase)};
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

namespace {

/// Where the engine keeps what its domains lose: the 84 engine words and the 242 DPE counters, as
/// offsets into the task manager's window and the estimator's block.
struct Retained {
  std::vector<uint32_t> engine_words;
  std::vector<uint32_t> counters;
};

Retained RetainedRegisters() {
  Retained retained;
  for (uint32_t i = 0; i < 4; ++i) retained.engine_words.push_back(0x5058 + 4 * i);
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t i = 0; i < 10; ++i) retained.engine_words.push_back(0x9054 + 0x300 * k + 4 * i);
  }
  const std::pair<uint32_t, uint32_t> blocks[] = {
      {0x2F8, 2},  {0x300, 2},  {0x308, 2}, {0x310, 2}, {0x318, 16}, {0x358, 16},
      {0x398, 16}, {0x3DC, 2},  {0x3E4, 2}, {0x3EC, 2}, {0x3F4, 2},  {0x3FC, 16},
      {0x43C, 16}, {0x47C, 16}, {0x594, 2}, {0x59C, 2}, {0x5A4, 2},  {0x5AC, 2}};
  for (const auto& [first, count] : blocks) {
    for (uint32_t i = 0; i < count; ++i) retained.counters.push_back(first + 4 * i);
  }
  const std::pair<uint32_t, uint32_t> system_blocks[] = {
      {0x140, 2}, {0x148, 2}, {0x150, 2}, {0x158, 2}, {0x160, 16}, {0x1A0, 16}, {0x1E0, 16},
      {0x220, 2}, {0x228, 2}, {0x230, 2}, {0x238, 2}, {0x240, 16}, {0x280, 16}, {0x2C0, 16},
      {0x300, 2}, {0x308, 2}, {0x310, 2}, {0x318, 2}, {0x320, 2}};
  for (const auto& [first, count] : system_blocks) {
    for (uint32_t i = 0; i < count; ++i) retained.counters.push_back(0x4000 + first + 4 * i);
  }
  return retained;
}

uint32_t Pattern(uint32_t offset) { return offset * 0x9E3779B1u | 1; }

}  // namespace

TEST_F(ExecutionLoop, ACallPowersTheEngineUpWithWhatItHadAndDownWhenIdle) {
  const Retained retained = RetainedRegisters();
  ASSERT_EQ(retained.engine_words.size(), 84u);
  ASSERT_EQ(retained.counters.size(), 242u);
  for (const uint32_t offset : retained.engine_words)
    engine.task_manager().Poke32(offset, Pattern(offset));
  for (const uint32_t offset : retained.counters)
    engine.estimator().Poke32(offset, Pattern(offset));

  engine.task_manager().Stall(true);
  Boot(Job::kPower);
  image.host().AwaitLog("domains off", 1s);
  for (size_t domain = 1; domain < 5; ++domain)
    EXPECT_FALSE(engine.power_manager().on(domain)) << domain;
  EXPECT_TRUE(engine.power_manager().on(0));
  EXPECT_EQ(engine.estimator().Peek32(retained.counters[0]), 0u);

  // While the call runs, the engine is on again with every register as it was.
  image.host().AwaitLog("request 0 event 0", 1s);
  EXPECT_TRUE(engine.powered());
  size_t restored = 0;
  for (const uint32_t offset : retained.engine_words)
    restored += engine.task_manager().Peek32(offset) == Pattern(offset);
  for (const uint32_t offset : retained.counters)
    restored += engine.estimator().Peek32(offset) == Pattern(offset);
  EXPECT_EQ(restored, 84u + 242u);
  EXPECT_EQ(engine.task_manager().Peek32(0x5054), 5u);
  EXPECT_EQ(engine.estimator().Peek32(0x4000), 0x11u);  // The estimator is switched on.

  engine.task_manager().Stall(false);
  image.host().AwaitLog(kDone, 1s);
  EXPECT_THAT(image.host().log().text(), HasSubstr("output right 1, switched on 4 off 8\n"));
  EXPECT_FALSE(engine.powered());
  for (size_t domain = 1; domain < 5; ++domain)
    EXPECT_EQ(engine.power_manager().switches(domain), 3u) << domain;
}
