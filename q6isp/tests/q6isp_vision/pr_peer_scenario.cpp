// The neural engine's peer on the vision image's board, against a camera side played here on the
// raw rings (the image is not booted): map requests and buffer messages laid out as the camera's
// media bus lays them out, the doorbell rung through the notifier register. The expected
// descriptions are the board's, written out here apart from the peer's table.

#include <algorithm>
#include <cstring>
#include <string>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
namespace link = ::ombrel::wire;
namespace bus = vrn::wire;
using Buffer = NeuralEnginePeer::Buffer;
using Request = NeuralEnginePeer::Request;

// Sent in each request that RequestOf builds. The reply checks compare whole sub-packets, so it
// has to come back unchanged.
constexpr uint32_t kProcedure = 0x6163'616D;  // 'acam'

/// The camera's media bus, reduced to what the tests need.
class CameraSide {
 public:
  // One record read from the engine's ring. Buffers and payload are filled just for a buffer
  // message that is not an answer; for other records only the header is meaningful.
  struct Message {
    bus::BusHeader header;
    std::vector<Buffer> buffers;
    std::vector<std::byte> payload;
  };

  // The three references are kept, not copied, so the board, the camera and the engine must
  // outlive this object.
  CameraSide(Board& board, CameraBoard& camera, NeuralEnginePeer& engine)
      : board_(board), camera_(camera), engine_(engine) {}

  /// A block of the camera's, mapped by the engine.
  HostMemory::Block Block(uint32_t size) {
    // Creating the block and mapping it are separate steps, and each block made here takes one
    // slot of the engine's mapping table. A test that needs a block the engine does not know calls
    // CreateBlock itself.
    const HostMemory::Block block = *camera_.memory().CreateBlock(size, 0);
    EXPECT_EQ(Map(block), bus::BusStatus::kDone);
    return block;
  }
  /// Asks the engine to map `block`: the answer's status.
  bus::BusStatus Map(const HostMemory::Block& block) {
    bus::sCDMediaBusManagerEndPointRemapCmd map{Header(bus::BusCommand::kMap, sizeof map),
                                                block.handle, block.size};
    Put(base::BytesOf(map));
    // Next takes the oldest queued message whatever it is, so a reply left unread from an earlier
    // request would be mistaken for this answer. Tests take their replies before they map or
    // unmap.
    const Message answer = Next();
    EXPECT_EQ(answer.header.is_answer, 1);
    return answer.header.status;
  }
  // Sends the same command layout as Map and waits for the engine's answer, so the block is gone
  // from the engine's side on return. The answer's status is not looked at.
  void Unmap(const HostMemory::Block& block) {
    bus::sCDMediaBusManagerEndPointRemapCmd unmap{Header(bus::BusCommand::kUnmap, sizeof unmap),
                                                  block.handle, block.size};
    Put(base::BytesOf(unmap));
    (void)Next();
  }

  // Sends the whole request structure. The overload below takes raw bytes, which lets a test send
  // a sub-packet that is cut short.
  void Send(const Request& message, const std::vector<Buffer>& buffers, uint32_t sap = 0) {
    Send(base::BytesOf(message), buffers, sap);
  }
  void Send(std::span<const std::byte> payload, const std::vector<Buffer>& buffers,
            uint32_t sap = 0) {
    // Waiting for the acknowledgement runs the board, so simulated time has moved on when Send
    // returns. A test that measures a delay must read the clock before calling it.
    Put(BufferMessage(payload, buffers, sap));
    const Message answer = Next();  // The bus's acknowledgement.
    EXPECT_EQ(answer.header.is_answer, 1);
  }
  /// Both requests in the ring before the engine is rung once.
  void SendTogether(const Request& first, const std::vector<Buffer>& first_buffers,
                    const Request& second, const std::vector<Buffer>& second_buffers) {
    // The first message goes straight into the ring without the doorbell. Put then writes the
    // second and rings once, so the engine finds both waiting.
    ASSERT_TRUE(
        engine_.bus().from_image().Write(BufferMessage(base::BytesOf(first), first_buffers, 0)));
    Put(BufferMessage(base::BytesOf(second), second_buffers, 0));
    // The next two messages are taken as they come, so both acknowledgements are expected ahead of
    // the replies. Those replies stay queued for Reply.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Next().header.is_answer, 1);
  }

  /// The next message from the engine that is not an acknowledgement, waiting up to `limit`.
  std::optional<Message> Reply(Duration limit = 5ms) {
    // The limit is board time, advanced in steps of 10us, so the default 5ms is about 500 polls.
    // An expired limit still lets already queued messages be examined.
    const Time end = board_.now() + limit;
    while (board_.now() < end || !pending_.empty()) {
      Drain();
      while (!pending_.empty()) {
        // Acknowledgements met on the way are thrown away. Messages behind the returned one stay
        // in the queue, so two replies are fetched by two calls, in order of arrival.
        Message message = std::move(pending_.front());
        pending_.pop_front();
        if (!message.header.is_answer) return message;
      }
      // The ring has been drained at this point, so a message that arrived during the last 10us
      // step is still seen before giving up.
      if (board_.now() >= end) break;
      board_.RunFor(10us);
    }
    return std::nullopt;
  }

  std::span<std::byte> Bytes(const HostMemory::Block& block, uint32_t offset, size_t size) {
    // This is a view into the camera's memory, not a copy: tests fill inputs through it and read
    // outputs the engine has written there.
    return camera_.memory().Bytes(block.address + offset, size);
  }

 private:
  std::vector<std::byte> BufferMessage(std::span<const std::byte> payload,
                                       const std::vector<Buffer>& buffers, uint32_t sap) {
    // The length in the header covers the fixed head and the payload after it, so a 60-byte
    // sub-packet yields a header that is consistent with its own shorter record.
    bus::sCDMediaBusManagerEndPointSendBufMsgCmd head{
        Header(bus::BusCommand::kBuffers, sizeof head + payload.size()), sap};
    // bufNbr serves as the write index and ends as the count; it advances last, after handle and
    // offset have used the same slot. The list must fit the head's fixed arrays. An empty list
    // leaves the count at 0.
    for (const Buffer& buffer : buffers) {
      head.handle[head.bufNbr] = buffer.handle;
      head.offset[head.bufNbr] = buffer.offset;
      head.size[head.bufNbr++] = buffer.size;
    }
    std::vector<std::byte> bytes(base::BytesOf(head).begin(), base::BytesOf(head).end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  }
  // The sequence is raised before the tag is derived from it, since braced initialisers run in
  // order. The first message has sequence 1 and tag 1, the 64th has tag 0, and the 65th has tag 1
  // again.
  bus::BusHeader Header(bus::BusCommand command, size_t length) {
    return {.command = command,
            .length = static_cast<uint32_t>(length),
            .sequence = ++sequence_,
            .marker = bus::kBusMarker,
            .tag = static_cast<uint16_t>(sequence_ % 64)};
  }
  void Put(std::span<const std::byte> bytes) {
    // The record must be in the ring before the register write, because the doorbell is what sends
    // the engine to look. If the write fails, the assertion leaves the function without ringing.
    ASSERT_TRUE(engine_.bus().from_image().Write(bytes));
    board_.bus().Write32(NeuralEnginePeer::kNotifierRegister, NeuralEnginePeer::kNotifierValue);
  }
  Message Next() {
    // A queued message is returned at once without running the board. Otherwise the wait is at
    // most 100 steps of 10us, which is 1ms of board time, and running out of it fails the run.
    for (int i = 0; i < 100 && pending_.empty(); ++i) {
      board_.RunFor(10us);
      Drain();
    }
    if (pending_.empty()) Fail("the engine did not answer");
    Message message = std::move(pending_.front());
    pending_.pop_front();
    return message;
  }
  void Drain() {
    // Empties the ring into pending_ in arrival order. Next and Reply both rely on this, since it
    // is also the one place where the camera side acknowledges the interrupt line.
    while (const auto record = engine_.bus().to_image().Read()) {
      Message message{.header = *base::Load<bus::BusHeader>(record->payload)};
      // The command alone does not tell a request from its acknowledgement, so the answer flag is
      // checked too before the larger head is read from the record.
      if (message.header.command == bus::BusCommand::kBuffers && !message.header.is_answer) {
        const auto head =
            *base::Load<bus::sCDMediaBusManagerEndPointSendBufMsgCmd>(record->payload);
        for (uint32_t i = 0; i < head.bufNbr; ++i)
          message.buffers.push_back({head.handle[i], head.offset[i], head.size[i]});
        // What follows the fixed head is the sub-packet itself, so tests can compare the payload
        // with a Request byte for byte.
        message.payload.assign(record->payload.begin() + sizeof head, record->payload.end());
      }
      pending_.push_back(std::move(message));
    }
    // The camera takes line 102 and acknowledges it.
    if (engine_.line_raised()) {
      // Done once after the whole ring is read, however many records it held. Until a Next or
      // Reply gets here the line stays raised.
      board_.bus().Write32(NeuralEnginePeer::kClearWord, NeuralEnginePeer::kClearValue);
    }
  }

  Board& board_;
  CameraBoard& camera_;
  NeuralEnginePeer& engine_;
  // Number of messages built so far; Header raises it before use.
  uint32_t sequence_ = 0;
  // Messages read from the ring but not yet taken, oldest first. Next and Reply share it, so what
  // one leaves behind the other will find.
  std::deque<Message> pending_;
};

Request RequestOf(link::ProgramRequest command, uint32_t program, uint32_t tag = 0,
                  uint8_t index = 0) {
  Request request{};
  // A recognisable non-zero pattern in the bytes the server does not read. Were they zero, a reply
  // that cleared them instead of echoing them would still compare equal.
  std::ranges::fill(request.unread12, std::byte{0x5C});
  request.command = static_cast<uint16_t>(command);
  request.procedure = kProcedure;
  request.subPacketSize = sizeof request;
  request.programId = program;
  request.tag = tag;
  request.procedureIndex = index;
  return request;
}

/// The board's descriptions: buffers in call order as kind: bytes.
struct Expected {
  // The id a request names. The rows are not in id order, and the tests pick them by position: 0
  // is program 9, 1 is 13, 2 is 10, 3 is 11 and 4 is 12.
  uint32_t program;
  uint32_t version;
  // Kind 0 is an input and kind 1 the output. The output is last in each row, which the call test
  // needs when it takes buffers.back() as the output.
  std::vector<std::pair<uint32_t, uint32_t>> buffers;
};
// Moving a row changes which program the tests below exercise, because they index this table and
// pass the matching id separately.
const Expected kExpected[] = {
    {9, 0x1080700, {{2, 262'144}, {0, 1'089'536}, {1, 2'150'784}}},
    {13, 0x1040000, {{2, 65'536}, {0, 1'089'536}, {1, 7'168}}},
    {10, 0x1030700, {{2, 262'144}, {0, 163'840}, {1, 163'840}}},
    {11, 0x1030700, {{2, 524'288}, {0, 163'840}, {0, 655'360}, {1, 10'880}}},
    {12, 0x1010703, {{2, 65'536}, {0, 655'360}, {1, 104'704}}},
};

/// The peer's own behaviour; the image takes no part, so the emulated core adds nothing.
class NeuralEnginePeerNativeOnly : public vision_test::VisionScenario {
 protected:
  // Covers the whole program block from its start: 2840 bytes, the size the tests also give
  // CreateBlock for it.
  Buffer ProgramBuffer(const HostMemory::Block& block) { return {block.handle, 0, 2840}; }

  link::ProgramBlock ProgramBlockOf(const HostMemory::Block& block) {
    // Returns a copy of the block as it is now. A later load or unload changes the camera's
    // memory, not this copy, so tests call it again after each step.
    return *base::Load<link::ProgramBlock>(camera.memory().Bytes(block.address, 2840));
  }

  /// Asks for program `id`'s description and load into `block`, as the client does.
  void Prepare(uint32_t id, const HostMemory::Block& block) {
    // Description comes before load, with the same single buffer. Both replies are consumed here,
    // so the next Reply belongs to whatever the test sends afterwards. A failed assertion leaves
    // this helper but not the calling test.
    side.Send(RequestOf(link::ProgramRequest::kDescription, id), {ProgramBuffer(block)});
    ASSERT_TRUE(side.Reply());
    side.Send(RequestOf(link::ProgramRequest::kLoad, id), {ProgramBuffer(block)});
    ASSERT_TRUE(side.Reply());
  }

  /// A call's buffers in a data block of the described sizes, behind the program block.
  std::vector<Buffer> CallBuffers(const Expected& expected, const HostMemory::Block& program,
                                  const HostMemory::Block& data) {
    // The program block takes index 0, so the table's buffer i is at index i + 1.
    std::vector<Buffer> buffers{ProgramBuffer(program)};
    uint64_t offset = 0;
    // The buffers are packed without gaps. For program 11 the offsets are 0, 524,288, 688,128 and
    // 1,343,488, ending at 1,354,368. The data block must hold the sum; the largest, program 9,
    // needs 3,502,464 bytes and fits in 4 MiB.
    for (const auto& [kind, size] : expected.buffers) {
      buffers.push_back({data.handle, offset, size});
      offset += size;
    }
    return buffers;
  }

  // Built after the base fixture's board, camera and engine, which it refers to. Each test gets a
  // new fixture, so sequence numbers and mappings start afresh.
  CameraSide side{board, camera, engine};
};

TEST_F(NeuralEnginePeerNativeOnly, DescribesTheBoardsProgramsAndKeepsTheOtherSubPacketBytes) {
  for (const Expected& expected : kExpected) {
    SCOPED_TRACE(expected.program);
    const HostMemory::Block block = side.Block(2840);
    const Request request = RequestOf(link::ProgramRequest::kDescription, expected.program, 0x7A00);
    side.Send(request, {ProgramBuffer(block)});
    const auto reply = side.Reply();
    ASSERT_TRUE(reply);
    const link::ProgramBlock written = ProgramBlockOf(block);
    // An assertion that stops the test, since the loop below indexes the written buffers by the
    // expected count.
    ASSERT_EQ(written.description.numIoBuffers, expected.buffers.size());
    for (size_t i = 0; i < expected.buffers.size(); ++i) {
      EXPECT_EQ(written.description.buffers[i].type, expected.buffers[i].first) << i;
      EXPECT_EQ(written.description.buffers[i].size, expected.buffers[i].second) << i;
    }
    EXPECT_EQ(written.description.version, expected.version);
    // Reply 4: the 48 bytes of the request with the command replaced, the buffer handed back.
    ASSERT_EQ(reply->payload.size(), 48u);
    Request back = request;
    back.command = 4;
    EXPECT_EQ(0, std::memcmp(reply->payload.data(), &back, 48));
    // The handle comes back with the kBusPeerBlock bit added to the one that was sent, while
    // offset and size are unchanged.
    EXPECT_EQ(reply->buffers, (std::vector<Buffer>{{block.handle | bus::kBusPeerBlock, 0, 2840}}));
  }
  EXPECT_EQ(engine.replies(4), std::size(kExpected));
}

TEST_F(NeuralEnginePeerNativeOnly, LoadHandsOutIdsAndUnloadTakesThemBack) {
  const HostMemory::Block block = side.Block(2840);
  // The second round shows that a program can be loaded again after an unload and gets the same
  // ids as before.
  for (int round = 0; round < 2; ++round) {
    side.Send(RequestOf(link::ProgramRequest::kLoad, 11), {ProgramBuffer(block)});
    const auto loaded = side.Reply();
    ASSERT_TRUE(loaded);
    // The command is at byte 2 of the sub-packet. Here 5 answers the load, and further down 6
    // answers the unload.
    EXPECT_EQ(*base::Load<uint16_t>(loaded->payload, 2), 5);
    const auto context = ProgramBlockOf(block).context;
    EXPECT_EQ(context.programId, NeuralEnginePeer::IdsOf(11).program);
    EXPECT_EQ(context.processId, NeuralEnginePeer::IdsOf(11).process);
    // Without this check, the two comparisons above would also pass if IdsOf itself gave kNoId.
    EXPECT_NE(context.programId, NeuralEnginePeer::kNoId);

    side.Send(RequestOf(link::ProgramRequest::kUnload, 11), {ProgramBuffer(block)});
    const auto unloaded = side.Reply();
    ASSERT_TRUE(unloaded);
    EXPECT_EQ(*base::Load<uint16_t>(unloaded->payload, 2), 6);
    EXPECT_EQ(ProgramBlockOf(block).context.programId, NeuralEnginePeer::kNoId);
    EXPECT_EQ(ProgramBlockOf(block).context.processId, NeuralEnginePeer::kNoId);
  }
}

TEST_F(NeuralEnginePeerNativeOnly, CallWritesTheCannedOutputAndReplies7AMillisecondLater) {
  struct Case {
    const Expected& program;
    std::byte fill;
  };
  // Programs 9, 12 and 11, by table position. The canned output is 0x80 throughout for the first
  // and zero for the other two.
  for (const Case& test : {Case{kExpected[0], std::byte{0x80}}, Case{kExpected[4], std::byte{0}},
                           Case{kExpected[3], std::byte{0}}}) {
    SCOPED_TRACE(test.program.program);
    const HostMemory::Block program = side.Block(2840);
    const HostMemory::Block data = side.Block(8 << 20);
    Prepare(test.program.program, program);
    const std::vector<Buffer> buffers = CallBuffers(test.program, program, data);
    const Buffer output = buffers.back();
    // 0x33 is neither of the expected fills, so a byte the engine left untouched lowers the count
    // at the end and fails the test.
    std::ranges::fill(side.Bytes(data, output.offset, output.size), std::byte{0x33});
    // Read before Send, which already runs the board while it waits for the acknowledgement.
    const Time sent = board.now();
    // The tag needs more than 16 bits, so the comparison of the reply would catch one cut to
    // 0xFFFB.
    const Request call = RequestOf(link::ProgramRequest::kCall, test.program.program, 0x1FFFB, 0);
    side.Send(call, buffers);
    const auto reply = side.Reply(3ms);
    ASSERT_TRUE(reply);
    EXPECT_GE(board.now() - sent, NeuralEnginePeer::kCallTime);
    // The 200us of slack leaves room for the bus and for Reply looking at the ring in 10us steps.
    EXPECT_LT(board.now() - sent, NeuralEnginePeer::kCallTime + 200us);
    // A call's reply carries 64 bytes of the request, against 48 for a description.
    ASSERT_EQ(reply->payload.size(), 64u);
    Request back = call;
    back.command = 7;
    EXPECT_EQ(0, std::memcmp(reply->payload.data(), &back, 64));
    EXPECT_EQ(reply->buffers, NeuralEnginePeer::Returned(buffers));
    const auto bytes = side.Bytes(data, output.offset, output.size);
    EXPECT_EQ(std::ranges::count(bytes, test.fill), static_cast<long>(output.size));
  }
}

TEST_F(NeuralEnginePeerNativeOnly, AnOutputSetForAProgramLeadsItsKindOneBuffer) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  Prepare(13, program);
  // Three bytes for a buffer of 7,168: they go to its start, and the checks below expect 0x80 from
  // byte 3 to the end.
  engine.SetOutput(13, {std::byte{1}, std::byte{2}, std::byte{3}});
  const std::vector<Buffer> buffers = CallBuffers(kExpected[1], program, data);
  side.Send(RequestOf(link::ProgramRequest::kCall, 13, 1), buffers);
  ASSERT_TRUE(side.Reply(3ms));
  // Index 3 is the kind 1 buffer: the program block, kind 2 and kind 0 come before it.
  const auto bytes = side.Bytes(data, buffers[3].offset, 7168);
  EXPECT_EQ(bytes[0], std::byte{1});
  EXPECT_EQ(bytes[2], std::byte{3});
  EXPECT_EQ(bytes[3], std::byte{0x80});
  EXPECT_EQ(bytes[7167], std::byte{0x80});
}

TEST_F(NeuralEnginePeerNativeOnly, HoldsReleasesAndDropsRepliesAndCapturesInputs) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  Prepare(9, program);
  const std::vector<Buffer> buffers = CallBuffers(kExpected[0], program, data);
  // Index 2 is the program's one input. It is filled before the first call because the captures
  // are taken from the calls.
  std::ranges::fill(side.Bytes(data, buffers[2].offset, buffers[2].size), std::byte{0x42});
  engine.CaptureInputs(9);
  // The hold names tag 0xFFFF, so the first call, tagged 0xFFFE, passes it and uses up the single
  // drop. The second call is held, and the third, tagged 3, meets neither.
  engine.Hold(9, 0xFFFF);
  engine.Drop(9);

  side.Send(RequestOf(link::ProgramRequest::kCall, 9, 0xFFFE), buffers);  // Dropped.
  EXPECT_FALSE(side.Reply(3ms));
  side.Send(RequestOf(link::ProgramRequest::kCall, 9, 0xFFFF), buffers);  // Held.
  EXPECT_FALSE(side.Reply(3ms));
  EXPECT_EQ(engine.held(), 1u);
  EXPECT_EQ(engine.Release(), 1u);
  const auto late = side.Reply();
  ASSERT_TRUE(late);
  EXPECT_EQ(*base::Load<uint32_t>(late->payload, offsetof(Request, tag)), 0xFFFFu);
  side.Send(RequestOf(link::ProgramRequest::kCall, 9, 3), buffers);  // Answered again.
  EXPECT_TRUE(side.Reply(3ms));

  // Three captures for three calls: withholding a reply does not stop the call from being
  // recorded. Each has its kind 0 buffer alone, so the kind 2 buffer is not counted as an input.
  ASSERT_EQ(engine.captures().size(), 3u);
  ASSERT_EQ(engine.captures()[0].inputs.size(), 1u);
  EXPECT_EQ(engine.captures()[0].inputs[0].size(), 1'089'536u);
  EXPECT_EQ(std::ranges::count(engine.captures()[0].inputs[0], std::byte{0x42}), 1'089'536);
  EXPECT_EQ(engine.calls().size(), 3u);
  EXPECT_EQ(engine.calls()[1].program, 9u);
}

TEST_F(NeuralEnginePeerNativeOnly, NoReplyNamesABlockThatTheCameraHasUnmapped) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  Prepare(9, program);
  const std::vector<Buffer> buffers = CallBuffers(kExpected[0], program, data);
  // Counted after Prepare and compared at the end, to show that neither call below added a reply
  // 7.
  const unsigned before = engine.replies(7);

  // Held, then the camera lets the data block go: the engine's bus sends nothing naming it.
  engine.Hold(9);
  side.Send(RequestOf(link::ProgramRequest::kCall, 9, 1), buffers);
  EXPECT_FALSE(side.Reply(3ms));
  side.Unmap(data);
  // Release still reports the one reply it let go, although the camera receives nothing.
  EXPECT_EQ(engine.Release(), 1u);
  EXPECT_FALSE(side.Reply());

  // Unmapped while the call runs: no output is written and no reply comes.
  const HostMemory::Block again = side.Block(4 << 20);
  const std::vector<Buffer> running = CallBuffers(kExpected[0], program, again);
  side.Send(RequestOf(link::ProgramRequest::kCall, 9, 2), running);
  // Shorter than the call time, so the unmap below falls while the call is still running.
  board.RunFor(200us);  // The server has taken the call.
  side.Unmap(again);
  EXPECT_FALSE(side.Reply(3ms));
  EXPECT_EQ(engine.replies(7), before);
}

TEST_F(NeuralEnginePeerNativeOnly, ACallIsRecordedUnderItsContextsProgramWhateverFollowsIt) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block other = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  Prepare(9, program);
  Request call = RequestOf(link::ProgramRequest::kCall, 9, 5);
  call.programId = 0x77;  // Not read for a call: the context names the program.
  // The description request is already in the ring when the call is read, which tests that the
  // call's record is not given the program of the message behind it.
  side.SendTogether(call, CallBuffers(kExpected[0], program, data),
                    RequestOf(link::ProgramRequest::kDescription, 13), {ProgramBuffer(other)});
  // One reply belongs to the description and one to the call; the test does not check which comes
  // first.
  ASSERT_TRUE(side.Reply());
  ASSERT_TRUE(side.Reply(3ms));
  const auto& requests = engine.requests();
  // Prepare accounts for the first two requests, a description and a load, so the call is at index
  // 2.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].program, 9u) << "the call";
  EXPECT_EQ(requests[3].program, 13u) << "the description that came with it";
  ASSERT_EQ(engine.calls().size(), 1u);
  EXPECT_EQ(engine.calls()[0].program, 9u);
}

TEST_F(NeuralEnginePeerNativeOnly, AnswersAnotherVersionRefusesLoadsAndSendsItsOwn) {
  const HostMemory::Block block = side.Block(2840);
  // Both settings precede Prepare, because the description request writes the version and the load
  // request writes the ids.
  engine.SetVersion(9, 0x1080701);
  engine.RefuseLoads(9);
  Prepare(9, block);
  EXPECT_EQ(ProgramBlockOf(block).description.version, 0x1080701u);
  // A refused load is still answered, or Prepare would have failed. The refusal shows in the
  // context, which holds kNoId.
  EXPECT_EQ(ProgramBlockOf(block).context.programId, NeuralEnginePeer::kNoId);

  const std::vector<std::byte> own(600, std::byte{7});
  engine.Send(own, {{block.handle | bus::kBusPeerBlock, 0, 2840}});
  const auto message = side.Reply();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload, own);
}

TEST_F(NeuralEnginePeerNativeOnly, RequestsTheServerWouldRefuseFailTheRun) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  // A real block of the camera's, made without Map, so its handle exists but the engine has no
  // mapping for it.
  const HostMemory::Block unmapped = *camera.memory().CreateBlock(4 << 20, 0);
  Prepare(11, program);
  // Program 11 has four buffers, so a correct call has five: the program block, kind 2, two inputs
  // at 2 and 3, and the output at 4.
  const std::vector<Buffer> good = CallBuffers(kExpected[3], program, data);
  const Request call = RequestOf(link::ProgramRequest::kCall, 11);

  struct Case {
    const char* what;
    std::function<void()> send;
    const char* failure;
  };
  // Makes a sender from a valid call with one thing changed. The changed request and buffers are
  // captured by value because they are locals that end with this lambda, while the sender runs
  // later and possibly twice.
  const auto with = [&](auto change) {
    std::vector<Buffer> buffers = good;
    Request request = call;
    change(request, buffers);
    return [&, request, buffers] {
      side.Send(request, buffers);
      (void)side.Reply(3ms);
    };
  };
  // Each case breaks one rule and names a piece of the expected failure text. For example, 655,359
  // is one byte below the second input's 655,360, and an offset 100 bytes before the end of the
  // block leaves too little room for the 10,880-byte output.
  const Case cases[] = {
      {"sub-packet of 60", [&] { side.Send(std::span(base::BytesOf(call)).first(60), good); },
       "sub-packet"},
      {"command 8", with([](Request& r, auto&) { r.command = 8; }), "cmd 8 not expected"},
      {"two buffers for a load", with([](Request& r, auto& b) {
         // Command 1 is the load, which takes the program block alone; two buffers break that
         // count.
         r.command = 1;
         b.resize(2);
       }),
       "pMsg->bufNbr == 1"},
      {"no buffers", with([](Request&, auto& b) { b.clear(); }), "pMsg->bufNbr >= 1"},
      {"a buffer short of the description's count", with([](Request&, auto& b) { b.pop_back(); }),
       "pMsg->bufNbr == 1 + progDesc.numIoBuffers"},
      {"an input smaller than described", with([](Request&, auto& b) { b[3].size = 655'359; }),
       "has 655359 bytes"},
      {"a buffer in a block not mapped",
       with([&](Request&, auto& b) { b[2].handle = unmapped.handle; }), "no block mapped"},
      {"a buffer past its block's end",
       with([](Request&, auto& b) { b[4].offset = (4 << 20) - 100; }), "no block mapped"},
      {"procedure 10 of the cross-correlation network",
       with([](Request& r, auto&) { r.procedureIndex = 10; }),
       "dervo trk X procedureId is out of range 10"},
      {"a description for an id with no program", with([](Request& r, auto& b) {
         // Command 0 is the description. The list is cut to one buffer so that the unknown id, not
         // the buffer count, is what fails.
         r.command = 0;
         r.programId = 5;
         b.resize(1);
       }),
       "program 5"},
      {"a description into 2,000 bytes", with([](Request& r, auto& b) {
         // Again one buffer, but its 2,000 bytes cannot hold the 2,840 of a program block.
         r.command = 0;
         b.resize(1);
         b[0].size = 2'000;
       }),
       "buffer 0 of 2000 bytes"},
      {"SAP 1", [&] { side.Send(call, good, 1); }, "SAP 1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The streamed part runs only if the expectation fails, and then sends the request a second
    // time to print the failure it gives.
    EXPECT_NE(FailureOf([&] { test.send(); }).find(test.failure), std::string::npos)
        << FailureOf([&] { test.send(); });
  }
}

TEST_F(NeuralEnginePeerNativeOnly, ACallNeedsTheIdsThatALoadGaveAndOneProcedureOfTheDetector) {
  const HostMemory::Block program = side.Block(2840);
  const HostMemory::Block data = side.Block(4 << 20);
  Prepare(9, program);
  const std::vector<Buffer> buffers = CallBuffers(kExpected[0], program, data);
  // Program 9 is loaded here, so the procedure index of 1 is what the server objects to.
  EXPECT_NE(FailureOf([&] {
              side.Send(RequestOf(link::ProgramRequest::kCall, 9, 0, 1), buffers);
              (void)side.Reply();
            }).find("names procedure 1"),
            std::string::npos);
  // Unloading puts kNoId back into the program block, so the same buffers that were valid a moment
  // ago no longer name a loaded program.
  side.Send(RequestOf(link::ProgramRequest::kUnload, 9), {ProgramBuffer(program)});
  ASSERT_TRUE(side.Reply());
  EXPECT_NE(FailureOf([&] {
              side.Send(RequestOf(link::ProgramRequest::kCall, 9), buffers);
              (void)side.Reply();
            }).find("no load handed out"),
            std::string::npos);
}

TEST_F(NeuralEnginePeerNativeOnly, MapsAtMostThirtyTwoOfTheCamerasBlocksAtOnce) {
  std::vector<HostMemory::Block> blocks;
  for (int i = 0; i < 32; ++i) blocks.push_back(side.Block(2840));
  // Made without Block, which expects the mapping to succeed; this one is the 33rd and must be
  // turned down.
  const HostMemory::Block past = *camera.memory().CreateBlock(2840, 0);
  EXPECT_EQ(side.Map(past), bus::BusStatus::kCannotMap) << "the engine's table is full";
  EXPECT_EQ(engine.mapped().size(), 32u);
  EXPECT_NE(FailureOf([&] {
              side.Send(RequestOf(link::ProgramRequest::kDescription, 9), {ProgramBuffer(past)});
              (void)side.Reply();
            }).find("no block mapped"),
            std::string::npos)
      << "a request naming it fails";
  side.Unmap(blocks[7]);
  EXPECT_EQ(side.Map(past), bus::BusStatus::kDone) << "an unmapped block frees its slot";
  // Still 32: one block went out and one came in.
  EXPECT_EQ(engine.mapped().size(), 32u);
}

TEST_F(NeuralEnginePeerNativeOnly, RingsTheCameraOnLine102UntilItAcknowledges) {
  const HostMemory::Block block = side.Block(2840);
  // Map's wait drained the ring, and draining acknowledges the line.
  EXPECT_FALSE(engine.line_raised()) << "the camera side acknowledged the map's answer";
  side.Send(RequestOf(link::ProgramRequest::kDescription, 13), {ProgramBuffer(block)});
  // The board is run directly rather than through Reply, so the reply arrives without being
  // drained and the line stays up for the checks below.
  board.RunFor(200us);
  EXPECT_TRUE(engine.line_raised());
  board.bus().Write32(NeuralEnginePeer::kClearWord, 128);
  EXPECT_TRUE(engine.line_raised()) << "128 acknowledges the hub's line, not this one";
  // Reply reads the message and then writes this line's own clear value, which lowers it.
  ASSERT_TRUE(side.Reply());
  EXPECT_FALSE(engine.line_raised());
  EXPECT_EQ(engine.mapped().size(), 1u);
  side.Unmap(block);
  EXPECT_EQ(engine.mapped().size(), 0u);
}

}  // namespace
}  // namespace rig
