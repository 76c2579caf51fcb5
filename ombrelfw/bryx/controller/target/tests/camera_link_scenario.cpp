// The camera's side of the built-in networks: a peer on the media bus that maps a block of its own,
// asks for each network's description, loads it, calls it and unloads it, and then closes the
// endpoint, which only comes back once every buffer it lent has been returned.
#include <algorithm>
#include <map>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/program_link.h"
#include "rig/hosts/ombrel/camera_peer.h"

namespace ombrel_scenario {
namespace {

namespace link = ::ombrel::wire;
using Peer = rig::MediaBusPeer;
using testing::ElementsAreArray;

constexpr uint32_t kInvalid = CameraPeer::kInvalid;

struct Network {
  uint32_t id;
  uint32_t version;
  uint32_t buffers;  ///< In its description.
  uint32_t procedure;
};
// The published versions; the tracking and attribute networks are called on procedure 2.
constexpr Network kNetworks[] = {
    {0, 0x020D0000, 3, 0},  {2, 0x020A0000, 3, 0},  {3, 0x010A0000, 3, 0},
    {8, 0x01020000, 3, 0},  {9, 0x01080700, 3, 0},  {13, 0x01040000, 3, 0},
    {10, 0x01030700, 3, 2}, {11, 0x01030700, 4, 2}, {12, 0x01010703, 3, 2},
};

class CameraLink : public OmbrelImage {
 protected:
  void SetUp() override {
    OmbrelImage::SetUp();
    EXPECT_EQ(camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_SET), Status::kDone);
  }

  rig::HostMemory::Block Block(uint32_t size) {
    const auto block = camera.Block(size);
    EXPECT_TRUE(block.has_value());
    return block.value_or(rig::HostMemory::Block{});
  }

  static link::sOmbrelIpcProgramMsg Message(link::ProgramRequest command, uint32_t id,
                                            uint8_t procedure = 0) {
    return CameraPeer::RequestOf(command, id, procedure);
  }

  /// Sends a request and waits for its reply, which must bring every buffer back.
  /// A buffer that the bus could not resolve comes back as zeros.
  link::sOmbrelIpcProgramMsg Ask(const link::sOmbrelIpcProgramMsg& message,
                                 const std::vector<Peer::Buffer>& buffers, bool resolved = true) {
    const CameraPeer::Reply reply = camera.Ask(message, buffers);
    EXPECT_THAT(reply.buffers, ElementsAreArray(CameraPeer::Returned(buffers, resolved)));
    EXPECT_EQ(reply.length, CameraPeer::ReplyLength(message));
    return reply.message;
  }

  link::ProgramBlock& BlockAt(const rig::HostMemory::Block& block) {
    return camera.ProgramBlockIn(block);
  }

  CameraPeer camera{board, ombrel};
};

TEST_F(CameraLink, EachNetworkIsDescribedLoadedCalledAndUnloaded) {
  using enum link::ProgramRequest;
  for (const Network& network : kNetworks) {
    SCOPED_TRACE(network.id);
    const auto shared = Block(4096);
    const Peer::Buffer block = CameraPeer::ProgramBuffer(shared);
    link::ProgramBlock& program = BlockAt(shared);

    link::sOmbrelIpcProgramMsg reply = Ask(Message(kDescription, network.id), {block});
    EXPECT_EQ(reply.command, 4);
    EXPECT_EQ(reply.tag, 0x7A00 + network.id);
    EXPECT_THAT(reply.unread12, testing::Each(std::byte{0x5C}));
    EXPECT_EQ(program.description.version, network.version);
    ASSERT_EQ(program.description.numIoBuffers, network.buffers);

    program.context.programId = program.context.processId = kInvalid;
    EXPECT_EQ(Ask(Message(kLoad, network.id), {block}).command, 5);
    const uint32_t programId = program.context.programId, processId = program.context.processId;
    EXPECT_NE(programId, kInvalid);
    EXPECT_NE(processId, kInvalid);

    // The call's buffers, in the order of the description, in a block of their own.
    const auto call = camera.LayOut(program.description, block);
    ASSERT_TRUE(call.has_value());
    ASSERT_GT(std::min(call->input_size, call->output_size), 0u);
    std::vector<std::byte> pattern(call->input_size);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = std::byte(network.id * 7 + i * 13 + 1);
    image.memory().WriteBytes(call->input, pattern);
    const auto before = image.memory().Bytes(call->output, call->output_size);
    const std::vector<std::byte> expected = CameraPeer::ToyOutput(pattern, before);

    reply = Ask(Message(kCall, network.id, network.procedure), call->buffers);
    EXPECT_EQ(reply.command, 7);
    EXPECT_EQ(reply.procedureIndex, network.procedure);
    EXPECT_TRUE(
        std::ranges::equal(image.memory().Bytes(call->output, call->output_size), expected));

    EXPECT_EQ(Ask(Message(kUnload, network.id), {block}).command, 6);
    EXPECT_EQ(program.context.programId, kInvalid);
    EXPECT_EQ(program.context.processId, kInvalid);
    EXPECT_EQ(Ask(Message(kLoad, network.id), {block}).command, 5);
    EXPECT_EQ(program.context.programId, programId);
    EXPECT_EQ(program.context.processId, processId);
  }
  EXPECT_EQ(camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
  EXPECT_EQ(Command(Header(CBRYX_CMD_STOP)).status, Status::kDone);
}

TEST_F(CameraLink, RequestsThatCannotBeServedStillGiveTheBuffersBack) {
  using enum link::ProgramRequest;
  const auto shared = Block(8192);
  const Peer::Buffer block = CameraPeer::ProgramBuffer(shared);
  link::ProgramBlock& program = BlockAt(shared);
  ASSERT_EQ(Ask(Message(kDescription, 10), {block}).command, 4);
  const link::ProgramBlock described = program;
  program.context.programId = program.context.processId = kInvalid;
  ASSERT_EQ(Ask(Message(kLoad, 10), {block}).command, 5);
  const link::sOmbrelProgramContext loaded = program.context;

  const Peer::Buffer io{shared.handle, 4096, 1024};
  const Peer::Buffer shortBlock{shared.handle, 0, 100}, unknown{shared.handle + 77, 0, 4096};
  struct Case {
    const char* what;
    link::sOmbrelIpcProgramMsg message;
    std::vector<Peer::Buffer> buffers;
    std::function<void(link::ProgramBlock&)> edit;
    uint16_t reply;
    bool resolved = true;
  };
  const Case cases[] = {
      {"no program", Message(kDescription, 1), {block}, {}, 4},
      {"id out of range", Message(kLoad, 16), {block}, {}, 5},
      {"two buffers", Message(kLoad, 10), {block, io}, {}, 5},
      {"short buffer 0", Message(kLoad, 10), {shortBlock}, {}, 5},
      {"unresolved buffer 0", Message(kDescription, 10), {unknown}, {}, 4, false},
      {"unload of other ids",
       Message(kUnload, 10),
       {block},
       [](link::ProgramBlock& b) { b.context.processId = b.context.processId + 1; },
       6},
      {"call naming no built-in program",
       Message(kCall, 0),
       {block, io, io, io},
       [](link::ProgramBlock& b) { b.context.programId = 200; },
       7},
      {"procedure out of range", Message(kCall, 0, 10), {block, io, io, io}, {}, 7},
      {"buffer count", Message(kCall, 0, 1), {block, io, io}, {}, 7},
      {"call without buffers", Message(kCall, 0), {}, {}, 7},
      {"I/O buffer shorter than described", Message(kCall, 0, 1), {block, io, io, io}, {}, 7},
      {"unknown command", Message(static_cast<link::ProgramRequest>(9), 0), {block}, {}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program = described;
    program.context = loaded;
    if (c.edit) c.edit(program);
    const link::ProgramBlock before = program;
    link::sOmbrelIpcProgramMsg reply = Ask(c.message, c.buffers, c.resolved);
    EXPECT_EQ(reply.command, c.reply);
    EXPECT_EQ(reply.tag, c.message.tag);
    if (c.message.command != static_cast<uint16_t>(kLoad))
      EXPECT_EQ(std::memcmp(&program, &before, sizeof before), 0);
  }
  // Network 10 has ten procedures; the refusal names the failed condition.
  EXPECT_TRUE(image.host().log().Contains("dervo trk E procedureId is out of range 10\n"));
  EXPECT_TRUE(image.host().log().Contains("procedureId <= tempMaxProcedure\n"));
  EXPECT_EQ(camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
  EXPECT_EQ(Command(Header(CBRYX_CMD_STOP)).status, Status::kDone);
}

/// The camera sends more than the server holds at once while its calls wait on a stalled engine:
/// the bus's task must never wait on the server's while the server, or a completion, waits on the
/// bus to send a reply. Each request is answered, the calls once the engine moves, and the
/// endpoint closes with every buffer back.
TEST_F(CameraLink, ABurstOfRequestsWhileCallsWaitIsAnswered) {
  using enum link::ProgramRequest;
  const auto shared = Block(4096);
  const Peer::Buffer block = CameraPeer::ProgramBuffer(shared);
  ASSERT_EQ(Ask(Message(kDescription, 0), {block}).command, 4);
  link::ProgramBlock& program = BlockAt(shared);
  ASSERT_EQ(Ask(Message(kLoad, 0), {block}).command, 5);
  const auto call = camera.LayOut(program.description, block);
  ASSERT_TRUE(call.has_value());

  constexpr size_t kCallsInFlight = 4, kCalls = kCallsInFlight + 1, kDescriptions = 8;
  ombrel.task_manager().Stall(true);
  // Paced only so far as the ring must drain to take the next.
  for (size_t i = 0; i < kCalls + kDescriptions; ++i) {
    if (i < kCalls) {
      camera.Post(Message(kCall, 0), call->buffers);
    } else {
      camera.Post(Message(kDescription, 0), {block});
    }
    board.RunFor(1ms);
  }
  // Every request but the calls on the engine is answered while it stalls; the call beyond
  // those that the server can hold is refused at once.
  const size_t early = kCalls - kCallsInFlight + kDescriptions;
  board.RunUntil([&] { return camera.bus().waiting() >= early; }, 1s, "early replies");
  std::map<uint16_t, size_t> replies;
  for (size_t i = 0; i < early; ++i) {
    const CameraPeer::Reply reply = camera.Collect();
    EXPECT_EQ(reply.length, reply.message.command == 7 ? link::kCallReply : link::kShortReply);
    ++replies[reply.message.command];
  }
  EXPECT_EQ(replies[4], kDescriptions);
  EXPECT_EQ(replies[7], kCalls - kCallsInFlight);

  ombrel.task_manager().Stall(false);
  for (size_t i = 0; i < kCallsInFlight; ++i) {
    const CameraPeer::Reply reply = camera.Collect();
    EXPECT_EQ(reply.message.command, 7);
    EXPECT_THAT(reply.buffers, ElementsAreArray(CameraPeer::Returned(call->buffers)));
  }
  EXPECT_EQ(camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
}

/// The host ends the process of a built-in network while the camera's call waits on a stalled
/// engine: the call is aborted, and the camera still has its answer and its buffers back.
TEST_F(CameraLink, ACallAbortedByTheHostIsAnsweredWithItsBuffers) {
  using enum link::ProgramRequest;
  const auto shared = Block(4096);
  const Peer::Buffer block = CameraPeer::ProgramBuffer(shared);
  ASSERT_EQ(Ask(Message(kDescription, 0), {block}).command, 4);
  link::ProgramBlock& program = BlockAt(shared);
  ASSERT_EQ(Ask(Message(kLoad, 0), {block}).command, 5);
  const auto call = camera.LayOut(program.description, block);
  ASSERT_TRUE(call.has_value());

  ombrel.task_manager().Stall(true);
  camera.Post(Message(kCall, 0), call->buffers);
  board.RunFor(10ms);
  EXPECT_EQ(camera.bus().waiting(), 0u);
  const sCBryxCmdTerminateProcess terminate{.header = Header(CBRYX_CMD_TERMINATE_PROCESS),
                                            .programId = program.context.programId,
                                            .processId = program.context.processId};
  EXPECT_EQ(Command(terminate).header.status, Status::kDone);
  const CameraPeer::Reply reply = camera.Collect();
  EXPECT_EQ(reply.message.command, 7);
  EXPECT_THAT(reply.buffers, ElementsAreArray(CameraPeer::Returned(call->buffers)));
  ombrel.task_manager().Stall(false);
  EXPECT_EQ(camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
}

}  // namespace
}  // namespace ombrel_scenario
