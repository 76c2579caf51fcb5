// The camera's side of the built-in networks: a peer on the media bus that maps a block of its own,
// asks for each network's description, loads it, calls it and unloads it, and then closes the
// endpoint, which only comes back once every buffer it lent has been returned.
#include <algorithm>
#include <vector>

#include "kernel/dev/wire/interrupt_id.h"
#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/program_link.h"
#include "rig/devices/vrn/peer_doorbell.h"
#include "rig/hosts/vrn/media_bus_peer.h"

namespace ombrel_scenario {
namespace {

namespace link = ::ombrel::wire;
using Peer = rig::MediaBusPeer;
using testing::ElementsAreArray;

constexpr uint32_t kRingSize = 192 + 4096;
/// As the host names the camera's door-bell; the image reaches it at 0xF1000100.
constexpr uint32_t kCameraDoorbell = 0x01000100;
/// The camera's door-bell to the image; the image acknowledges it in the wrapper.
constexpr uint32_t kBusLine = 104;
constexpr uint32_t kPeerBlock = 0xFF000000;
constexpr uint32_t kInvalid = 0xFFFFFFFF;
constexpr uint32_t kInputKind = 0, kOutputKind = 1;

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
    to_camera.interrupt().Connect([this](bool rung) {
      if (!rung) return;
      to_camera.Acknowledge(1);
      peer.OnDoorBell();
    });
    EXPECT_EQ(Endpoint(CBRYX_CMD_IPC_ENDPOINT_SET), Status::kDone);
  }

  Status Endpoint(uint16_t command) {
    const sCBryxCmdIpcEndpoint record{.header = Header(command),
                                      .endpoint = 0,
                                      .read_ring_address = peer.to_image().address(),
                                      .read_ring_length = kRingSize,
                                      .write_ring_address = peer.from_image().address(),
                                      .write_ring_length = kRingSize,
                                      .doorbell_register = kCameraDoorbell,
                                      .doorbell_bit = 1};
    return Command(record).header.status;
  }

  /// A block of the camera's, mapped by the image.
  rig::HostMemory::Block Block(uint32_t size) {
    const auto block = *image.memory().CreateBlock(size, 0);
    EXPECT_EQ(peer.Map(block.handle, block.size), vrn::wire::BusStatus::kDone);
    return block;
  }

  static link::sOmbrelIpcProgramMsg Message(link::ProgramRequest command, uint32_t id,
                                            uint8_t procedure = 0) {
    link::sOmbrelIpcProgramMsg message{};
    std::ranges::fill(message.unread12, std::byte{0x5C});
    message.command = static_cast<uint16_t>(command);
    message.subPacketSize = sizeof message;
    message.programId = id;
    message.tag = 0x7A00 + id;
    message.procedureIndex = procedure;
    return message;
  }

  /// Sends a request and waits for its reply, which must bring every buffer back.
  /// A buffer that the bus could not resolve comes back as zeros.
  link::sOmbrelIpcProgramMsg Ask(const link::sOmbrelIpcProgramMsg& message,
                                 std::vector<Peer::Buffer> buffers, bool resolved = true) {
    const auto payload = Bytes(message);
    peer.Send({link::kProgramSap, buffers, {payload.begin(), payload.end()}});
    const Peer::BufferMessage reply = peer.Next(2s);
    for (Peer::Buffer& buffer : buffers)
      buffer = resolved ? Peer::Buffer{buffer.handle | kPeerBlock, buffer.offset, buffer.size}
                        : Peer::Buffer{0, 0, 0};
    EXPECT_THAT(reply.buffers, ElementsAreArray(buffers));
    link::sOmbrelIpcProgramMsg answer{};
    std::memcpy(&answer, reply.payload.data(), std::min(sizeof answer, reply.payload.size()));
    // A command that the image does not know comes back as it went.
    const uint16_t command = message.command;
    const size_t length =
        command == static_cast<uint16_t>(link::ProgramRequest::kCall)  ? link::kCallReply
        : command < static_cast<uint16_t>(link::ProgramRequest::kCall) ? link::kShortReply
                                                                       : sizeof message;
    EXPECT_EQ(reply.payload.size(), std::min<size_t>(length, message.subPacketSize));
    return answer;
  }

  link::ProgramBlock& BlockAt(const rig::HostMemory::Block& block) {
    return *base::View<link::ProgramBlock>(image.memory().Bytes(block.address, block.size));
  }

  rig::PeerDoorbell to_camera{board.bus(), "to camera", 0xF1000100, 0xF1000104};
  Peer peer{board, image.memory(), kRingSize,
            [this] { image.wrapper().Raise(kernel::wire::ExternalInterrupt(kBusLine)); }};
};

TEST_F(CameraLink, EachNetworkIsDescribedLoadedCalledAndUnloaded) {
  using enum link::ProgramRequest;
  for (const Network& network : kNetworks) {
    SCOPED_TRACE(network.id);
    const auto shared = Block(4096);
    const Peer::Buffer block{shared.handle, 0, sizeof(link::ProgramBlock)};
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
    uint32_t total = 0;
    for (uint32_t i = 0; i < network.buffers; ++i) total += program.description.buffers[i].size;
    const auto data = Block((total + 0xFFFF) & ~0xFFFFu);
    std::vector<Peer::Buffer> buffers{block};
    uint32_t offset = 0, input = 0, output = 0, inputSize = 0, outputSize = 0;
    for (uint32_t i = 0; i < network.buffers; ++i) {
      const auto& descriptor = program.description.buffers[i];
      buffers.push_back({data.handle, offset, descriptor.size});
      if (descriptor.type == kInputKind && inputSize == 0) {
        input = data.address + offset;
        inputSize = descriptor.size;
      }
      if (descriptor.type == kOutputKind) {
        output = data.address + offset;
        outputSize = descriptor.size;
      }
      offset += descriptor.size;
    }
    const uint32_t copied = std::min(inputSize, outputSize);
    ASSERT_GT(copied, 0u);
    std::vector<std::byte> pattern(copied);
    for (size_t i = 0; i < copied; ++i) pattern[i] = std::byte(network.id * 7 + i * 13 + 1);
    image.memory().WriteBytes(input, pattern);

    reply = Ask(Message(kCall, network.id, network.procedure), buffers);
    EXPECT_EQ(reply.command, 7);
    EXPECT_EQ(reply.procedureIndex, network.procedure);
    const auto written = image.memory().Bytes(output, copied);
    EXPECT_TRUE(std::ranges::equal(written, pattern));

    EXPECT_EQ(Ask(Message(kUnload, network.id), {block}).command, 6);
    EXPECT_EQ(program.context.programId, kInvalid);
    EXPECT_EQ(program.context.processId, kInvalid);
    EXPECT_EQ(Ask(Message(kLoad, network.id), {block}).command, 5);
    EXPECT_EQ(program.context.programId, programId);
    EXPECT_EQ(program.context.processId, processId);
  }
  EXPECT_EQ(Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
  EXPECT_EQ(Command(Header(CBRYX_CMD_STOP)).status, Status::kDone);
}

TEST_F(CameraLink, RequestsThatCannotBeServedStillGiveTheBuffersBack) {
  using enum link::ProgramRequest;
  const auto shared = Block(8192);
  const Peer::Buffer block{shared.handle, 0, sizeof(link::ProgramBlock)};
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
  EXPECT_EQ(Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
  EXPECT_EQ(Command(Header(CBRYX_CMD_STOP)).status, Status::kDone);
}

}  // namespace
}  // namespace ombrel_scenario
