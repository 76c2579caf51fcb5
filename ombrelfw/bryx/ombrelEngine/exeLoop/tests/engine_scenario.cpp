// The execution loop against the engine model: scheduling by priority, completions with their
// debug events and the output of each call, a job's abort on a stalled engine, and the frame-done
// time-out.
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "base/wire.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/tests/engine_probe_jobs.h"
#include "ombrelfw/wire/back_channel.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/hosts/ombrel/back_channel_host.h"
#include "rig/testing/scenario.h"

namespace {

using kernel::wire::ExternalInterrupt;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace wire = ombrel::wire;
using Record = rig::ombrel::BackChannelHost::Record;

using ombrel::probe::Job;
constexpr char kDone[] = "engine probe done";
constexpr uint64_t kPmuBase = 0xD000'0000;

class ExecutionLoop : public rig::Scenario {
 protected:
  void Boot(Job job, uint32_t argument = static_cast<uint32_t>(kPmuBase)) {
    image.host().settings().boot_arguments = {static_cast<uint32_t>(job), argument};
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
  // The two pushes fill both slots of queue 4 with the job: the queue is aborted, the events that
  // waited are taken in with the debug interrupt's handling and then the event interrupt's, and
  // each slot that is still busy is completed as aborted.
  const std::string steps[] = {
      "trace: Pushing a TD List with NID 1 slot 0 queue 4\n",
      "trace: Pushing a TD List with NID 2 slot 1 queue 4\n",
      "trace: \"\33[34mreqMatched 2 foundQueue 4 slotMatched 1\33[39m\"\n",
      "trace: \"\33[31m[ABORT] queue 4 reqMatched ? 2\33[39m\"\n",
      "trace: Debug Queue Interrupt trigger\n",
      "trace: \"\33[31mABORT queue 4 slot 0 (nid ",
      "trace: \"\33[31mABORT queue 4 slot 1 (nid ",
  };
  size_t at = 0;
  for (const std::string& step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step;
  }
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

// Completions do not cancel the time-out, so it also fires after the last request has ended:
// with nothing running there is nothing to reset, and the engine takes the next request.
TEST_F(ExecutionLoop, ATimeOutAfterTheLastCompletionResetsNothing) {
  const std::string log = Run(Job::kIdleTimeout);
  EXPECT_THAT(log, HasSubstr("trace: Timeout Interrupt trigger\nidle past the time-out\n"));
  EXPECT_THAT(log, Not(HasSubstr("reset with")));
  EXPECT_THAT(log, HasSubstr("request 1 event 1"));
  EXPECT_THAT(log, HasSubstr(kDone));
  EXPECT_TRUE(back_channel.RecordsOf(0x104).empty());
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

/// A program object tells the host of its making and its end, with no arguments.
TEST_F(ExecutionLoop, AProgramObjectPostsItsConstructionAndDestruction) {
  Run(Job::kProgramObject);
  board.RunFor(20ms);
  const auto batches = back_channel.RecordsOf(0x103);
  ASSERT_EQ(batches.size(), 1u);
  const auto batch = As<wire::TraceBatch>(*batches[0]);
  ASSERT_EQ(batch.count.get(), 2u);
  const uint16_t kConstructed = 2 << 8 | 48, kDestroyed = 2 << 8 | 49;
  EXPECT_THAT(PointsOf(batch), testing::ElementsAre(std::pair<uint16_t, uint32_t>{kConstructed, 0},
                                                    std::pair<uint16_t, uint32_t>{kDestroyed, 0}));
  for (const wire::TraceRecord& record : std::span(batch.records).first(2)) {
    for (const auto& argument : record.argument) EXPECT_EQ(argument.get(), 0u);
    EXPECT_EQ(record.reserved.get(), 0u);
  }
  EXPECT_LE(batch.records[0].time_code, batch.records[1].time_code);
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

/// The tunable registers that the engine must get back after a power-up, 323 of them: the control
/// block's 13, the engine block's 51, the estimator's 216 coefficients, its 9 LEE words and its 34
/// mapping words.
struct Tunable {
  rig::Storage* block;
  uint32_t offset;
};

std::vector<Tunable> TunableRegisters(rig::Storage& control, rig::Storage& engine,
                                      rig::Storage& estimator) {
  std::vector<Tunable> tunables;
  const auto run = [&](rig::Storage& block, uint32_t first, uint32_t stride, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) tunables.push_back({&block, first + stride * i});
  };
  run(control, 0x0C, 4, 5);
  run(control, 0x30, 4, 8);
  run(engine, 0x5068, 0x70, 2);
  run(engine, 0x50DC, 4, 1);
  run(engine, 0x9014, 0x300, 8);
  run(engine, 0x9098, 0x300, 8);
  run(engine, 0xD008, 4, 2);
  run(engine, 0x11008, 4, 2);
  run(engine, 0x14008, 0x80, 8);
  run(engine, 0x1400C, 0x80, 8);
  run(engine, 0x19010, 4, 8);
  run(engine, 0x1D0F4, 4, 1);
  run(engine, 0x1F010, 4, 2);
  run(engine, 0x1F074, 4, 1);
  run(estimator, 0x0, 4, 189);
  run(estimator, 0x4C4, 4, 3);
  run(estimator, 0x550, 4, 16);
  run(estimator, 0x4010, 4, 7);
  run(estimator, 0x40F0, 4, 1);
  run(estimator, 0x8000, 4, 9);
  run(estimator, 0x4BC, 4, 2);
  run(estimator, 0x4D0, 4, 32);
  return tunables;
}

}  // namespace

TEST_F(ExecutionLoop, ACallPowersTheEngineUpWithWhatItHadAndDownWhenIdle) {
  const Retained retained = RetainedRegisters();
  ASSERT_EQ(retained.engine_words.size(), 84u);
  ASSERT_EQ(retained.counters.size(), 242u);
  for (const uint32_t offset : retained.engine_words)
    engine.task_manager().Poke32(offset, Pattern(offset));
  for (const uint32_t offset : retained.counters)
    engine.estimator().Poke32(offset, Pattern(offset));

  rig::Storage& engine_block = engine.task_manager();
  const std::vector<Tunable> tunables =
      TunableRegisters(image.host_interface(), engine_block, engine.estimator());
  ASSERT_EQ(tunables.size(), 323u);
  engine_block.Poke32(0x5068, 0xF0);  // A tunable sets only the bits of its mask.

  engine.task_manager().Stall(true);
  Boot(Job::kPower);
  image.host().AwaitLog("engine on", 1s);
  std::vector<uint32_t> written;
  for (const Tunable& tunable : tunables) written.push_back(tunable.block->Peek32(tunable.offset));
  EXPECT_EQ(engine_block.Peek32(0x5068), 0xF1u);
  EXPECT_EQ(engine_block.Peek32(0x50D8), 0xEEEEFEFEu);
  EXPECT_EQ(engine_block.Peek32(0x1F014), 0x2000u);
  EXPECT_EQ(engine.estimator().Peek32(0x0), 0x2D06u);
  EXPECT_EQ(engine.estimator().Peek32(0x8C + 0x40), 0x42u);
  EXPECT_EQ(engine.estimator().Peek32(0x58C), 0x80FF0000u);
  EXPECT_EQ(engine.estimator().Peek32(0x548), 0x55D4Bu);
  EXPECT_EQ(engine.estimator().Peek32(0x8020), 0xBFu);
  EXPECT_EQ(image.host_interface().Peek32(0x18), 0x80u);
  EXPECT_EQ(image.wrapper().Peek32(0x40) & 0xFF01, 0x401u);
  // The DSID given reaches every DMA channel and the task manager; 0xD008 keeps its bit 13.
  EXPECT_EQ(engine_block.Peek32(0xD008), 0x2107u);
  EXPECT_EQ(engine_block.Peek32(0x1400C + 0x80 * 7), 0x107u);
  EXPECT_EQ(engine_block.Peek32(0x1D050), 7u << 10);

  image.host().AwaitLog("domains off", 1s);
  EXPECT_EQ(engine_block.Peek32(0x50D8), 0u);
  EXPECT_EQ(engine.estimator().Peek32(0x0), 0u);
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
  size_t tunables_restored = 0;
  for (size_t i = 0; i < tunables.size(); ++i)
    tunables_restored += tunables[i].block->Peek32(tunables[i].offset) == written[i];
  EXPECT_EQ(tunables_restored, 323u);
  EXPECT_EQ(engine.task_manager().Peek32(0x5054), 5u);
  EXPECT_EQ(engine.estimator().Peek32(0x4000), 0x11u);  // The estimator is switched on.

  engine.task_manager().Stall(false);
  image.host().AwaitLog(kDone, 1s);
  EXPECT_THAT(image.host().log().text(), HasSubstr("output right 1, switched on 4 off 8\n"));
  EXPECT_FALSE(engine.powered());
  for (size_t domain = 1; domain < 5; ++domain)
    EXPECT_EQ(engine.power_manager().switches(domain), 3u) << domain;
}

namespace {

TEST_F(ExecutionLoop, HardwareStateAndStopwatchesReport) {
  const std::string log = Run(Job::kUtilities);
  EXPECT_THAT(log, HasSubstr("48 ticks are 8 us\n"));
  EXPECT_THAT(log, HasSubstr("sectionState[0] = 0\nbankState[0][0] = 0\nbankState[0][1] = 0\n"));
  // 2 ms of a 6 MHz timer, and the few ticks that the stop itself takes.
  unsigned long long ticks = 0;
  unsigned stops = 0;
  int last = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + log.find("run "), "run %llu ticks in %u stops, last node %d",
                        &ticks, &stops, &last),
            3);
  EXPECT_GE(ticks, 12000u);
  EXPECT_LT(ticks, 12000u + 600u);
  EXPECT_EQ(stops, 1u);
  EXPECT_EQ(last, 0);
  // A stop without a start counts from time code 0.
  EXPECT_THAT(log, testing::ContainsRegex("unstarted [0-9]{1,3} ticks before now in 1 stops"));
}

/// A ring of five keeps four samples: "a" is dropped and the interval starts at "b". Distances are
/// taken modulo 2^32, at 6 ticks a microsecond: c is 0x2 - 0xfffffff4 = 14 ticks (2 us) after b,
/// c2 0 after c, d 0x62 - 0x2 = 96 (16 us) after c2 and 110 (18 us) after b; b is 12 ticks (2 us)
/// after the dropped a, which its slot's predecessor still holds.
TEST_F(ExecutionLoop, TheTimeProfilerShowsItsSamplesAcrossAWrap) {
  const std::string log = Run(Job::kProfiler);
  const std::string first = log.substr(log.find("first interval\n"));
  EXPECT_THAT(first, testing::ContainsRegex("  Profiling: start #1 \\(0xfffffff4\\) end #0 "
                                            "\\(0x[0-9a-f]+\\)\n"
                                            "  b @ 0xfffffff4, diff: 0, microsecond: 0, delta: 2\n"
                                            "  c @ 0x2, diff: 0xe, microsecond: 2, delta: 2\n"
                                            "  c2 @ 0x2, diff: 0xe, microsecond: 2, delta: 0\n"
                                            "  d @ 0x62, diff: 0x6e, microsecond: 18, delta: 16\n"
                                            "second interval\n"));
  EXPECT_THAT(log, Not(HasSubstr("not running")));
  EXPECT_THAT(log, Not(HasSubstr("after the end")));
  // A label is kept to 31 characters.
  EXPECT_THAT(first,
              testing::ContainsRegex("second interval\n  Profiling: start #0 \\(0x[0-9a-f]+\\) "
                                     "end #1 \\(0x[0-9a-f]+\\)\n"
                                     "  0123456789012345678901234567890 @ 0x[0-9a-f]+, "));
}

}  // namespace

namespace {

/// Ticks become microseconds by the frequency register's ticks a microsecond, truncated; a register
/// that reads 0 gives 0.
class TickConversion : public ExecutionLoop,
                       public testing::WithParamInterface<std::pair<uint32_t, const char*>> {};

TEST_P(TickConversion, FollowsTheFrequencyRegister) {
  const auto& [frequency, expected] = GetParam();
  engine.SetFrequencyRegister(frequency);
  EXPECT_THAT(Run(Job::kUtilities), HasSubstr(expected));
}

INSTANTIATE_TEST_SUITE_P(Frequencies, TickConversion,
                         testing::Values(std::pair{24u, "48 ticks are 2 us\n"},
                                         std::pair{25u, "48 ticks are 1 us\n"},
                                         std::pair{0u, "48 ticks are 0 us\n"}));

TEST_F(ExecutionLoop, TdsAreDecodedAndRewrittenOnlyWithinTheirSize) {
  const std::string log = Run(Job::kDrivers);
  EXPECT_THAT(log, HasSubstr("parse fits 1 [0xa1 0xa2], overruns 0 [0], extended 1 [0xc1 hdr7 "
                             "0x77]\n"));
  EXPECT_THAT(log, HasSubstr("update 28 bytes 0 unchanged 1, 32 bytes 1 nid 9\n"));
  // The head TD that ends 4 bytes before a 16 KiB block runs; one of 1,028 bytes is refused.
  EXPECT_THAT(log, HasSubstr("request 0 event 0 starts 0 ends 0\nrequest 0 event 1 starts 1 ends "
                             "1\n"));
  EXPECT_THAT(log, HasSubstr("request 1 event 2 starts 0 ends 0\n"));
  EXPECT_THAT(log, Not(HasSubstr("request 1 event 0")));
  EXPECT_EQ(engine.task_manager().lists_committed(), 1u);
}

uint32_t QueuePriority(rig::ombrel::TaskManager& task_manager, unsigned queue) {
  return task_manager.Peek32(wire::tm::QueueBlock(queue) + wire::tm::queue::kPriority) & 0x3F;
}

/// The stop line of a log, "ASSERT: <source>, <line>: <text>", with its line number as N; empty
/// when the log has none.
std::string StopLineOf(const std::string& log) {
  const size_t at = log.find("ASSERT: ");
  if (at == std::string::npos) return "";
  const std::string line = log.substr(at, log.find('\n', at) - at);
  const size_t number = line.find(", ") + 2;
  return line.substr(0, number) + "N" + line.substr(line.find(':', number));
}

/// What the task manager's driver and the loop refuse by stopping the system: one boot a case, on
/// a stalled engine. The report names where the firmware stopped, and the log the stop's source
/// and text.
struct RefusalCase {
  uint32_t refusal;
  const char* stoppedIn;
  const char* stopLine;
};

class DriverRefusal : public ExecutionLoop, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DriverRefusal, StopsTheSystem) {
  const RefusalCase& c = GetParam();
  engine.task_manager().Stall(true);
  Boot(Job::kRefusal, c.refusal);
  image.host().AwaitLog("ready\n", 1s);
  if (c.refusal == 2) {
    engine.task_manager().Poke32(wire::tm::QueueBlock(3) + wire::tm::queue::kPriority, 9);
  }
  const std::string report = rig::FailureOf([&] { image.host().AwaitLog(kDone, 1s); });
  EXPECT_THAT(report, HasSubstr("the firmware stopped"));
  ASSERT_NE(report.find("#0  "), std::string::npos) << report;
  EXPECT_THAT(report.substr(report.find("#0  "), 200), HasSubstr(c.stoppedIn)) << report;
  const std::string log = image.host().log().text();
  EXPECT_EQ(StopLineOf(log), c.stopLine);
  EXPECT_THAT(log, Not(HasSubstr("not refused")));
  // The second push differs from the first, which was taken, only in its slot.
  if (c.refusal == 1) EXPECT_THAT(log, HasSubstr("first push 0\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRefusal,
    testing::Values(
        // The head TD at 0x3F00 of a 16 KiB block with 0x100 bytes would end on the next block.
        RefusalCase{0, "CBryxTMDrv::AddTDList",
                    "ASSERT: ./bryx/drivers/tm/CBryxTMDrv, N: ((addr + size) >> 14 << 14) == "
                    "(addr >> 14 << 14)"},
        // Both slots of one queue with the same network id.
        RefusalCase{1, "CBryxTMDrv::AddTDList", "ASSERT: ./bryx/drivers/tm/CBryxTMDrv, N: 0"},
        // A queue priority of 9, neither the queue's own nor the flush priority. The line is cut
        // to the 128 bytes of a log line that crosses to the host.
        RefusalCase{2, "CBryxTMDrv::CheckedPriority",
                    "ASSERT: ./bryx/drivers/tm/CBryxTMDrv, N: tqPrty.f.TQPriority == "
                    "queuePriority[queueId] || tqPrty.f.TQPriority == flushQueueP"},
        // A header with an eighth word in a TD of 28 bytes.
        RefusalCase{3, "CBryxTMDrv::ParseTD",
                    "ASSERT: ./bryx/drivers/tm/CBryxTMDrv, N: tdSize >= "
                    "(sizeof(ombrel_TD_HEADER_t))"},
        // A client with more priorities than the loop's queues.
        RefusalCase{4, "COmbrelEngineExeLoop::RegisterClient",
                    "ASSERT: ./bryx/ombrelEngine/common/COmbrelEngineExeLoop, N: priorityCount <= "
                    "maxPriorityNbr"}));

/// The engine's event words have four bits of code, the debug records count fourteen: a debug
/// event for a running list with a code beyond them stops the system.
TEST_F(ExecutionLoop, ADebugEventWithACodeBeyondTheCountsStopsTheSystem) {
  engine.task_manager().Stall(true);
  Boot(Job::kCalls);
  board.RunUntil([&] { return engine.task_manager().lists_committed() > 0; }, 1s,
                 "a list to be committed");
  engine.task_manager().RaiseDebugEvent(14);
  const std::string report = rig::FailureOf([&] { image.host().AwaitLog(kDone, 1s); });
  EXPECT_THAT(report, HasSubstr("the firmware stopped"));
  EXPECT_EQ(StopLineOf(image.host().log().text()),
            "ASSERT: ./bryx/ombrelEngine/common/OmbrelDebugEvents, N: pEntry->event.info.event < "
            "OMBREL_TM_EVENT_MAX");
}

/// Raising only: the aborted job's request finishes at the flush priority, which its completion
/// undoes; nothing is aborted in the hardware.
TEST_F(ExecutionLoop, ARaisedQueueFinishesItsRequestAndGetsItsPriorityBack) {
  engine.task_manager().Stall(true);
  Boot(Job::kFlushOnly);
  image.host().AwaitLog("aborted\n", 1s);
  board.RunFor(1ms);
  EXPECT_EQ(QueuePriority(engine.task_manager(), 4), 15u);
  engine.task_manager().Stall(false);
  image.host().AwaitLog(kDone, 1s);
  const std::string log = image.host().log().text();
  EXPECT_THAT(log, HasSubstr("request 0 event 1 starts 4 ends 4\n"));
  EXPECT_THAT(log, HasSubstr("output right 1, aborts of kind 0 0 kind 1 0\n"));
  EXPECT_EQ(QueuePriority(engine.task_manager(), 4), 5u);
  EXPECT_EQ(engine.task_manager().aborts(4), 0u);
}

/// A job's request beside another job's on one queue is left to finish at the flush priority; when
/// the other one is done, the next abort aborts the queue, which also ends the first abort.
TEST_F(ExecutionLoop, ASecondAbortOfAFlushedQueueAbortsItInTheHardware) {
  engine.task_manager().Stall(true);
  engine.task_manager().SetTdTime(1ms);
  Boot(Job::kAbortTwice);
  image.host().AwaitLog("first abort", 1s);
  EXPECT_THAT(image.host().log().text(), HasSubstr("first abort: kind 0 1 kind 1 0\n"));
  EXPECT_EQ(QueuePriority(engine.task_manager(), 4), 15u);
  EXPECT_EQ(engine.task_manager().aborts(4), 0u);
  engine.task_manager().Stall(false);
  image.host().AwaitLog(kDone, 1s);
  const std::string log = image.host().log().text();
  EXPECT_THAT(log, HasSubstr("request 0 event 1 starts 4 ends 4\n"));
  EXPECT_THAT(log, testing::ContainsRegex("request 1 event 2 starts [0-3] ends [0-3]\n"));
  EXPECT_THAT(log, HasSubstr("second abort: kind 0 1 kind 1 1\n"));
  EXPECT_THAT(log, Not(HasSubstr("ASSERT")));
  EXPECT_EQ(engine.task_manager().aborts(4), 1u);
  EXPECT_EQ(QueuePriority(engine.task_manager(), 4), 5u);
}

/// The time code's two halves are read apart: a carry between the reads must not show.
TEST_F(ExecutionLoop, TheTimeCodeIsReadWholeAcrossACarry) {
  engine.SetTimeCode(0xFFFF'FFF0);  // Each carry below then moves the code back a little only.
  Boot(Job::kTimeCode);
  image.host().AwaitLog("sampling\n", 1s);
  for (int carry = 0; carry < 32; ++carry) {
    engine.SetTimeCode(0xFFFF'FFF0);
    board.RunFor(20us);
  }
  image.host().AwaitLog("torn samples", 1s);
  EXPECT_THAT(image.host().log().text(), HasSubstr("torn samples 0, carries 32\n"));
}

}  // namespace
