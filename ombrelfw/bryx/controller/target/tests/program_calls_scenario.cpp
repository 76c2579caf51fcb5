// Calls of program P through the host's protocol, run by the engine model: one call with its two
// program events and its output, many processes at many priorities, a process ended while its
// calls wait on a stalled engine, and a stalled list reported as a hang.
#include <algorithm>
#include <map>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/back_channel.h"

namespace {

using namespace ombrel_scenario;
using namespace std::chrono_literals;
using Event = ::ombrel::wire::ProgramEventKind;

TEST_F(ProgramCalls, OneCallIsPushedThenDoneAndItsOutputIsRight) {
  const size_t blocks = image.memory().blocks().size();
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x31);
  constexpr uint64_t kUuid = 0x1234'5678'9ABC'DEF0;
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, kUuid)),
            Status::kDone);
  AwaitEvents(2);
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, Event::kPushed);
  EXPECT_EQ(events[1].event, Event::kDone);
  for (const auto& event : events) {
    EXPECT_EQ(event.uuid, kUuid);
    EXPECT_EQ(event.programId, program);
    EXPECT_EQ(event.processId, process);
  }
  EXPECT_TRUE(OutputIsRight(buffers));
  EXPECT_EQ(ombrel.task_manager().tds_run(), p::kTds);

  EXPECT_EQ(Terminate(program, process), Status::kDone);
  EXPECT_EQ(Unload(program), Status::kDone);
  EXPECT_EQ(image.memory().blocks().size(), blocks);
}

/// Calls of three processes over priorities 2 to 7, with the host never more than 32 calls ahead
/// of a process or of a priority, and at first slow to give records back.
TEST_F(ProgramCalls, ManyCallsOfManyProcessesEachCompleteOnceAndInOrder) {
  constexpr uint32_t kCalls = 1000, kProcesses = 3, kLowest = 2, kPriorities = 6;
  constexpr uint32_t kAhead = 32, kHeldCalls = 24;
  const uint32_t program = LoadP();
  uint32_t processes[kProcesses];
  for (uint32_t& process : processes) process = CreateProcess(program);
  const Buffers buffers = Place(0x5A);

  std::map<uint64_t, std::vector<Event>> seen;
  std::map<uint32_t, std::vector<uint64_t>> done_by_process;
  size_t read = 0;
  std::vector<uint32_t> open_of_process(kProcesses), open_of_priority(kPriorities);
  const auto collect = [&] {
    const auto events = Events();
    for (; read < events.size(); ++read) {
      const auto& event = events[read];
      seen[event.uuid].push_back(event.event);
      if (event.event != Event::kDone) continue;
      done_by_process[event.processId].push_back(event.uuid);
      --open_of_process[event.uuid % kProcesses];
      --open_of_priority[event.uuid / kProcesses % kPriorities];
    }
  };

  ombrel.back_channel().Hold(true);
  for (uint64_t n = 0; n < kCalls; ++n) {
    const uint32_t who = n % kProcesses, level = n / kProcesses % kPriorities;
    if (n == kHeldCalls) {
      // Every call so far has ended, but its records still wait in the firmware.
      board.RunFor(20ms);
      EXPECT_TRUE(Events().empty());
      ombrel.back_channel().Hold(false);
    }
    board.RunUntil(
        [&] {
          collect();
          return open_of_process[who] < kAhead && open_of_priority[level] < kAhead;
        },
        1s, "room for a call");
    ++open_of_process[who];
    ++open_of_priority[level];
    ASSERT_EQ(
        Call(CallOfP(program, processes[who], buffers.input, buffers.output, kLowest + level, n)),
        Status::kDone);
  }
  board.RunUntil(
      [&] {
        collect();
        return read == 2 * kCalls;
      },
      5s, "every call's events");

  EXPECT_EQ(seen.size(), kCalls);
  for (const auto& [uuid, events] : seen) {
    EXPECT_EQ(events, (std::vector<Event>{Event::kPushed, Event::kDone})) << "call " << uuid;
  }
  for (const uint32_t process : processes) {
    const std::vector<uint64_t>& order = done_by_process[process];
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "process " << process;
  }
  EXPECT_EQ(ombrel.task_manager().duplicate_nids(), 0u);
  EXPECT_TRUE(OutputIsRight(buffers));
}

/// With the reset mode on, a list that the engine does not finish is reported two seconds after
/// its push, with its program; a healthy engine is never reported.
TEST_F(ProgramCalls, AHungListIsReportedTwoSecondsAfterItsPush) {
  constexpr uint32_t kResetMode = 0x1202;
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x11);
  ASSERT_EQ(Property(kResetMode, 1), Status::kDone);

  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, 1)), Status::kDone);
  AwaitEvents(2);
  board.RunFor(3s);
  EXPECT_TRUE(ombrel.back_channel().RecordsOf(CBRYX_CMD_CH_RESET_NOTIFICATION).empty());

  ombrel.task_manager().Stall(true);
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, 2)), Status::kDone);
  AwaitEvents(3);
  const uint64_t pushed =
      ombrel.back_channel().RecordsOf(CBRYX_CMD_PROGRAM_EVENT).back()->time_code;
  board.RunUntil(
      [&] { return !ombrel.back_channel().RecordsOf(CBRYX_CMD_CH_RESET_NOTIFICATION).empty(); }, 3s,
      "the reset notification");
  const auto* reset = ombrel.back_channel().RecordsOf(CBRYX_CMD_CH_RESET_NOTIFICATION).front();
  ::ombrel::wire::ResetNotification notification{};
  std::memcpy(&notification, reset->bytes.data(), sizeof notification);
  ASSERT_EQ(notification.count, 1u);
  EXPECT_EQ(notification.ids[0], program);
  const uint64_t ticks_per_ms = rig::ombrel::Engine::kTicksPerMicrosecond * 1000;
  EXPECT_NEAR(static_cast<double>(reset->time_code - pushed) / ticks_per_ms, 2000.0, 1.0);
}

class Termination : public ProgramCalls {
 protected:
  static constexpr uint32_t kCalls = 5, kPriority = 2, kQueue = 5;

  void SetUp() override {
    ProgramCalls::SetUp();
    program = LoadP();
    buffers = Place(0x77);
  }

  void CallMany(uint32_t process) {
    for (uint64_t n = 1; n <= kCalls; ++n) {
      ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, kPriority, n)),
                Status::kDone);
    }
  }

  /// Each of the calls 1 to kCalls ended once; those from `first_aborted` on were aborted, the
  /// others may have finished first.
  void ExpectEachEndedOnce(uint64_t first_aborted = 1) {
    const auto events = Events();
    for (uint64_t n = 1; n <= kCalls; ++n) {
      const std::vector<Event> of_call = EventsOf(events, n);
      ASSERT_FALSE(of_call.empty()) << "call " << n;
      const auto ends = std::count_if(of_call.begin(), of_call.end(), [](Event event) {
        return event == Event::kAborted || event == Event::kDone;
      });
      EXPECT_EQ(ends, 1) << "call " << n;
      if (n >= first_aborted) EXPECT_EQ(of_call.back(), Event::kAborted) << "call " << n;
    }
  }

  void AwaitDone(uint64_t uuid) {
    board.RunUntil([&] { return EventsOf(Events(), uuid).size() == 2; }, 1s, "a call's end");
    EXPECT_EQ(EventsOf(Events(), uuid).back(), Event::kDone);
  }

  uint32_t program = 0;
  Buffers buffers{};
};

/// A process ended while its calls wait on a stalled engine: every call is aborted once, the
/// queue is aborted in the engine, and the host has its answer.
TEST_F(Termination, AbortsEachCallOfTheProcessOnce) {
  const uint32_t process = CreateProcess(program);
  ombrel.task_manager().Stall(true);
  CallMany(process);
  AwaitEvents(2);  // Both slots of the queue hold a list.
  EXPECT_EQ(Terminate(program, process), Status::kDone);
  AwaitEvents(2 + kCalls);
  ExpectEachEndedOnce();
  EXPECT_GE(ombrel.task_manager().aborts(kQueue), 1u);
}

/// Another process's list in the same queue is left to finish; the queue then serves again, and
/// the ended process's id serves again at another priority.
TEST_F(Termination, LeavesANeighbourInTheQueueToFinishAndFreesTheProcessId) {
  constexpr uint32_t kOtherPriority = 6;
  constexpr uint64_t kNeighbourCall = 100, kLaterCall = 101, kReusedCall = 200;
  const uint32_t neighbour = CreateProcess(program);
  const uint32_t ended = CreateProcess(program);
  ombrel.task_manager().Stall(true);
  ASSERT_EQ(
      Call(CallOfP(program, neighbour, buffers.input, buffers.output, kPriority, kNeighbourCall)),
      Status::kDone);
  CallMany(ended);
  AwaitEvents(2);
  // The engine comes back while the process is being ended.
  board.After(10ms, [&] { ombrel.task_manager().Stall(false); });
  EXPECT_EQ(Terminate(program, ended), Status::kDone);
  AwaitEvents(3 + kCalls);
  // The first call ran beside the neighbour's and may have finished when the engine came back.
  ExpectEachEndedOnce(2);
  AwaitDone(kNeighbourCall);
  ASSERT_EQ(Call(CallOfP(program, neighbour, buffers.input, buffers.output, kPriority, kLaterCall)),
            Status::kDone);
  AwaitDone(kLaterCall);

  // Process ids are handed out oldest first: cycle until the ended one comes back.
  uint32_t again = CreateProcess(program);
  while (again != ended) {
    ASSERT_EQ(Terminate(program, again), Status::kDone);
    again = CreateProcess(program);
  }
  ASSERT_EQ(
      Call(CallOfP(program, again, buffers.input, buffers.output, kOtherPriority, kReusedCall)),
      Status::kDone);
  AwaitDone(kReusedCall);
}

/// Each repeated run leaves its last batch's end behind, so that the next run's first batch is
/// not waited for. A run whose calls were all aborted by the end of their process leaves it too:
/// the next run is handed on while the engine still stalls, and its process can be ended.
TEST_F(Termination, ARepeatedRunAfterAnAbortedOneIsNotHeldBack) {
  constexpr uint32_t kRepeatProperty = 0x1101, kRunsOfOneBatch = 8;
  constexpr uint64_t kAbortedRun = 300, kNextRun = 301;
  ASSERT_EQ(Property(kRepeatProperty, kRunsOfOneBatch), Status::kDone);
  ombrel.task_manager().Stall(true);
  for (const uint64_t run : {kAbortedRun, kNextRun}) {
    SCOPED_TRACE(run);
    const uint32_t process = CreateProcess(program);
    ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, kPriority, run)),
              Status::kDone);
    board.RunFor(10ms);
    EXPECT_EQ(Terminate(program, process), Status::kDone);
    board.RunUntil([&] { return EventsOf(Events(), run).size() == 2; }, 1s, "the abort");
    EXPECT_EQ(EventsOf(Events(), run), (std::vector<Event>{Event::kPushed, Event::kAborted}));
  }
  ombrel.task_manager().Stall(false);
  ASSERT_EQ(Property(kRepeatProperty, 1), Status::kDone);
  const uint32_t process = CreateProcess(program);
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, kPriority, 1)),
            Status::kDone);
  AwaitDone(1);
}

/// With the full check off, a BAR whose buffer index names both the TD and the kernel section is
/// bound to the TD section: the operation's weights are then the TD section's bytes.
TEST_F(ProgramCalls, ABarNamingBothSectionsIsBoundToTheTdSection) {
  constexpr uint32_t kVerify = 0x10A6, kWeightsBar = 1;
  ASSERT_EQ(Property(kVerify, 0), Status::kDone);
  uint32_t td_section = 0;
  const sCBryxCmdProgramLoad loaded = Load([&](PlacedProgram& placed) {
    placed.load.kernelSection.bufIdx = p::kTd;
    const auto operations = placed.Section(placed.load.operationSection);
    sCBryxCmdProgramOperationProperty op{};
    std::memcpy(&op, operations.data() + kListEntries, sizeof op);
    op.ombrel.bars[kWeightsBar].bufIdx = p::kTd;
    std::memcpy(operations.data() + kListEntries, &op, sizeof op);
    td_section = placed.load.tdSection.buffer;
  });
  ASSERT_EQ(loaded.header.status, Status::kDone);
  const uint32_t process = CreateProcess(loaded.mode);
  const Buffers buffers = Place(0x2C);
  ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, 7)),
            Status::kDone);
  AwaitEvents(2);
  ASSERT_EQ(Events().back().event, Event::kDone);
  const auto input = image.memory().Bytes(buffers.input, p::kIoSize);
  const auto weights = image.memory().Bytes(td_section, p::kIoSize);
  const auto output = image.memory().Bytes(buffers.output, p::kIoSize);
  size_t wrong = 0;
  for (size_t i = 0; i < p::kIoSize; ++i) wrong += output[i] != (input[i] ^ weights[i]);
  EXPECT_EQ(wrong, 0u);
}

/// Calls that name what does not exist, that the full check refuses, or whose buffers lie outside
/// the memory that the host shares are taken and then reported aborted, with nothing pushed; the
/// process serves the next good call.
TEST_F(ProgramCalls, CallsThatBreakARuleAreReportedAborted) {
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x41);
  constexpr uint64_t kWindowEnd = vrn::wire::kNeuralEngineBoard.host_window_base +
                                  vrn::wire::kNeuralEngineBoard.host_window_size;
  struct Case {
    const char* what;
    uint32_t program, process, procedure, output_size;
    uint32_t input = 0;  ///< 0 for the placed input.
  };
  const Case cases[] = {
      {"program id past the table", 999, process, 0, p::kIoSize},
      {"program not loaded", program + 1, process, 0, p::kIoSize},
      {"process id past the table", program, 999, 0, p::kIoSize},
      {"procedure past the program's", program, process, 5, p::kIoSize},
      {"output shorter than the program's", program, process, 0, 16},
      {"input below the host's window", program, process, 0, p::kIoSize, 0x0107'0000},
      {"input running past the window's end", program, process, 0, p::kIoSize,
       static_cast<uint32_t>(kWindowEnd - p::kIoSize / 2)},
  };
  uint64_t uuid = 0x900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sCBryxCmdProcedureCall call =
        CallOfP(c.program, c.process, buffers.input, buffers.output, 2, ++uuid);
    call.procedureId = c.procedure;
    call.buffers[1].size = c.output_size;
    if (c.input != 0) call.buffers[0].buffer = c.input;
    ASSERT_EQ(Call(call), Status::kDone);
    board.RunUntil([&] { return !EventsOf(Events(), uuid).empty(); }, 1s, "the abort");
    EXPECT_EQ(EventsOf(Events(), uuid), std::vector<Event>{Event::kAborted});
  }
  EXPECT_EQ(ombrel.task_manager().lists_committed(), 0u);
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, 1)), Status::kDone);
  AwaitEvents(std::size(cases) + 2);
  EXPECT_EQ(EventsOf(Events(), 1), (std::vector<Event>{Event::kPushed, Event::kDone}));
  EXPECT_TRUE(OutputIsRight(buffers));
}

/// With every TD slot of a process held by calls that wait on a stalled engine, the next call is
/// taken and reported aborted; a call whose BAR names no buffer of the call nor a section is too,
/// with the full check off so that only the binding can refuse it.
TEST_F(ProgramCalls, ACallWithoutAFreeTdSlotOrWithAnUnboundBarIsReportedAborted) {
  constexpr uint32_t kVerify = 0x10A6, kTdSlots = 32;
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x52);
  ombrel.task_manager().Stall(true);
  for (uint64_t uuid = 1; uuid <= kTdSlots; ++uuid)
    ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, uuid)),
              Status::kDone);
  constexpr uint64_t kNoSlot = 0x100;
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, kNoSlot)),
            Status::kDone);
  board.RunUntil([&] { return !EventsOf(Events(), kNoSlot).empty(); }, 1s, "the abort");
  EXPECT_EQ(EventsOf(Events(), kNoSlot), std::vector<Event>{Event::kAborted});
  ombrel.task_manager().Stall(false);
  board.RunUntil([&] { return EventsOf(Events(), kTdSlots).size() == 2; }, 2s, "the last call");
  for (uint64_t uuid = 1; uuid <= kTdSlots; ++uuid)
    EXPECT_EQ(EventsOf(Events(), uuid), (std::vector<Event>{Event::kPushed, Event::kDone}));

  ASSERT_EQ(Property(kVerify, 0), Status::kDone);
  const size_t lists = ombrel.task_manager().lists_committed();
  constexpr uint64_t kUnbound = 0x101;
  sCBryxCmdProcedureCall unbound =
      CallOfP(program, process, buffers.input, buffers.output, 2, kUnbound);
  unbound.buffers[0].bufIdx = 77;  // The input BAR's index, named by no buffer.
  ASSERT_EQ(Call(unbound), Status::kDone);
  board.RunUntil([&] { return !EventsOf(Events(), kUnbound).empty(); }, 1s, "the abort");
  EXPECT_EQ(EventsOf(Events(), kUnbound), std::vector<Event>{Event::kAborted});
  EXPECT_EQ(ombrel.task_manager().lists_committed(), lists);
  // The refusal is named as the program manager names every refused call's failed condition.
  EXPECT_TRUE(image.host().log().Contains("Error! The bufIdx in the operation doesn't exist"));
  EXPECT_TRUE(image.host().log().Contains("found == 1\n"));
}

/// The host rewrites a TD of a loaded program behind the firmware's back, so that the engine
/// reaches where no memory answers: the call still ends done, and once the TD is put back the
/// process serves a good call.
TEST_F(ProgramCalls, ATdBentAfterTheLoadFaultsInTheEngineAndTheCallEnds) {
  constexpr uint32_t kNextPointer = 20, kOperationOffset = kShortTdHeader + 4;
  constexpr uint32_t kNowhere = 0xB2B5'ACA7;
  struct Case {
    const char* what;
    uint32_t at;  ///< In TD 1.
  };
  const Case cases[] = {
      {"TD 1 leads to a TD where nothing answers", kNextPointer},
      {"TD 1 runs its operation where nothing answers", kOperationOffset},
  };
  const sCBryxCmdProgramLoad loaded = Load();  // Its sections as the host placed them.
  ASSERT_EQ(loaded.header.status, Status::kDone);
  const uint32_t td_section = loaded.tdSection.buffer;
  const uint32_t process = CreateProcess(loaded.mode);
  const Buffers buffers = Place(0x3D);
  uint64_t uuid = 0xB00;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t word = td_section + p::kTdStride + c.at;
    const auto kept = image.memory().Read<uint32_t>(word);
    image.memory().Write(word, kNowhere);
    const uint64_t faults = ombrel.task_manager().faults();
    ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, ++uuid)),
              Status::kDone);
    board.RunUntil([&] { return EventsOf(Events(), uuid).size() == 2; }, 1s, "the call's end");
    EXPECT_EQ(EventsOf(Events(), uuid), (std::vector<Event>{Event::kPushed, Event::kDone}));
    EXPECT_EQ(ombrel.task_manager().faults(), faults + 1);

    image.memory().Write(word, kept);
    ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, ++uuid)),
              Status::kDone);
    board.RunUntil([&] { return EventsOf(Events(), uuid).size() == 2; }, 1s, "the call's end");
    EXPECT_EQ(EventsOf(Events(), uuid), (std::vector<Event>{Event::kPushed, Event::kDone}));
    EXPECT_TRUE(OutputIsRight(buffers));
  }
}

/// The host lengthens the head TD in its TD table after the process copied it: the call is
/// reported aborted with nothing pushed, and the process serves again once the table is put back.
TEST_F(ProgramCalls, AHeadTdLongerThanItsCopyIsReportedAborted) {
  const sCBryxCmdProgramLoad loaded = Load();  // Its sections as the host placed them.
  ASSERT_EQ(loaded.header.status, Status::kDone);
  const uint32_t td_prop = loaded.tdPropSection.buffer;
  const uint32_t process = CreateProcess(loaded.mode);
  const Buffers buffers = Place(0x4E);
  const uint32_t head_length = td_prop + kListEntries + offsetof(TdPropEntry, len);
  constexpr uint32_t kPastEverything = 0x1000'0000;
  image.memory().Write(head_length, Le<uint32_t>(kPastEverything));
  ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, 1)),
            Status::kDone);
  board.RunUntil([&] { return !EventsOf(Events(), 1).empty(); }, 1s, "the abort");
  EXPECT_EQ(EventsOf(Events(), 1), std::vector<Event>{Event::kAborted});
  EXPECT_EQ(ombrel.task_manager().lists_committed(), 0u);

  image.memory().Write(head_length, Le<uint32_t>(p::kTdLength));
  ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, 2)),
            Status::kDone);
  board.RunUntil([&] { return EventsOf(Events(), 2).size() == 2; }, 1s, "the call's end");
  EXPECT_EQ(EventsOf(Events(), 2), (std::vector<Event>{Event::kPushed, Event::kDone}));
  EXPECT_TRUE(OutputIsRight(buffers));
}

/// The host moves the head TD out of the TD section in its table after the load: no process of
/// the program is created, and one is once the table is put back.
TEST_F(ProgramCalls, AProcessWhoseHeadTdLeftTheTdSectionIsRefused) {
  const sCBryxCmdProgramLoad loaded = Load();  // Its sections as the host placed them.
  ASSERT_EQ(loaded.header.status, Status::kDone);
  const uint32_t td_prop = loaded.tdPropSection.buffer;
  const uint32_t head_offset = td_prop + kListEntries + offsetof(TdPropEntry, offset);
  const auto kept = image.memory().Read<uint32_t>(head_offset);
  image.memory().Write(head_offset, Le<uint32_t>(0x1000'0000));
  const sCBryxCmdCreateProcess refused = Command(
      sCBryxCmdCreateProcess{.header = Header(CBRYX_CMD_CREATE_PROCESS), .programId = loaded.mode});
  EXPECT_EQ(refused.header.status, Status::kFailed);
  EXPECT_EQ(refused.processId, ECBryxCmdId_Invalid);

  image.memory().Write(head_offset, Le<uint32_t>(kept));
  const uint32_t process = CreateProcess(loaded.mode);
  const Buffers buffers = Place(0x5F);
  ASSERT_EQ(Call(CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, 1)),
            Status::kDone);
  AwaitEvents(2);
  EXPECT_EQ(Events().back().event, Event::kDone);
  EXPECT_TRUE(OutputIsRight(buffers));
}

/// A print type above 5 and a reset mode above 1 are refused: the settings stay as they were, so
/// a stalled call is not reported as a hang and a call completes without a stop.
TEST_F(ProgramCalls, PrintTypesAndResetModesOutOfRangeAreRefused) {
  constexpr uint32_t kPrintType = 0x10A1, kResetMode = 0x1202;
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x63);
  ASSERT_EQ(Property(kPrintType, 0), Status::kDone);
  ASSERT_EQ(Property(kPrintType, 6), Status::kDone);
  ASSERT_EQ(Property(kResetMode, 2), Status::kDone);
  ombrel.task_manager().Stall(true);
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, 1)), Status::kDone);
  AwaitEvents(1);
  board.RunFor(3s);
  EXPECT_TRUE(ombrel.back_channel().RecordsOf(CBRYX_CMD_CH_RESET_NOTIFICATION).empty());
  ombrel.task_manager().Stall(false);
  AwaitEvents(2);
  EXPECT_EQ(Events().back().event, Event::kDone);
  EXPECT_TRUE(OutputIsRight(buffers));
}

}  // namespace
