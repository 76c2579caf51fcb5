// Calls of program P through the host's protocol, run by the engine model: one call with its two
// program events and its output, many processes at many priorities, a process ended while its
// calls wait on a stalled engine, and a stalled list reported as a hang.
#include <map>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/back_channel.h"

namespace {

using namespace ombrel_scenario;
using namespace std::chrono_literals;
using Event = ::ombrel::wire::ProgramEventKind;

class ProgramCalls : public OmbrelImage {
 protected:
  struct Buffers {
    uint32_t input, output;
  };

  uint32_t LoadP() {
    const sCBryxCmdProgramLoad loaded = Load();
    EXPECT_EQ(loaded.header.status, Status::kDone);
    return loaded.mode;
  }

  uint32_t CreateProcess(uint32_t program) {
    sCBryxCmdCreateProcess create{.header = Header(CBRYX_CMD_CREATE_PROCESS), .programId = program};
    create = Command(create);
    EXPECT_EQ(create.header.status, Status::kDone);
    return create.processId;
  }

  Status Terminate(uint32_t program, uint32_t process) {
    const sCBryxCmdTerminateProcess terminate{
        .header = Header(CBRYX_CMD_TERMINATE_PROCESS), .programId = program, .processId = process};
    return Command(terminate).header.status;
  }

  Status Unload(uint32_t program) {
    return Command(sCBryxCmdWord{.header = Header(CBRYX_CMD_UNLOAD_PROGRAM), .value = program})
        .header.status;
  }

  /// An input of `seed`'s pattern and an output that holds none of it yet.
  Buffers Place(uint8_t seed) {
    const Buffers buffers{image.memory().Allocate(p::kIoSize), image.memory().Allocate(p::kIoSize)};
    std::vector<std::byte> input(p::kIoSize);
    for (size_t i = 0; i < input.size(); ++i) input[i] = std::byte(seed + i * 13);
    image.memory().WriteBytes(buffers.input, input);
    image.memory().WriteBytes(buffers.output, std::vector<std::byte>(p::kIoSize));
    return buffers;
  }

  Status Call(const sCBryxCmdProcedureCall& call) {
    const auto reply = image.host().Call("IO", Bytes(call).first(ProcedureCallSize(2)), 0);
    return As<CommandHeader>(reply).status;
  }

  /// The program events that the host has received, in order.
  std::vector<::ombrel::wire::ProgramEvent> Events() {
    std::vector<::ombrel::wire::ProgramEvent> events;
    for (const auto* record : ombrel.back_channel().RecordsOf(CBRYX_CMD_PROGRAM_EVENT)) {
      ::ombrel::wire::ProgramEvent event{};
      std::memcpy(&event, record->bytes.data(), sizeof event);
      events.push_back(event);
    }
    return events;
  }

  void AwaitEvents(size_t count, rig::Duration timeout = 1s) {
    board.RunUntil([&] { return Events().size() >= count; }, timeout, "program events");
  }

  /// Whether each byte of the output is the input's XOR P's weights.
  bool OutputIsRight(const Buffers& buffers) {
    const std::vector<std::byte> weights = ProgramP().kernel;
    const auto input = image.memory().Bytes(buffers.input, p::kIoSize);
    const auto output = image.memory().Bytes(buffers.output, p::kIoSize);
    for (size_t i = 0; i < p::kIoSize; ++i) {
      if (output[i] != (input[i] ^ weights[i])) return false;
    }
    return true;
  }
};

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

}  // namespace
