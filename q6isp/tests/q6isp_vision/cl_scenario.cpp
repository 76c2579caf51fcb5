// The neural-engine client against the engine's peer, through the host's link commands and the
// client's steps: the program blocks, the five networks' set-up, a call and its completion, the
// replies that nothing awaits, the link going down under a held call, and the inert filters.
// Expected sizes are the board's descriptions as the issue gives them, written out here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/tests/q6isp_vision/cl_svd_cases.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using namespace std::chrono_literals;
using ClientLink = vision_test::VisionScenario;
using q6isp::wire::Status;
using rig::NeuralEnginePeer;

// All 64 bits set, so it can't be mistaken for a count or for a 32-bit word that a step answers.
constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kAcam = 0x6163'616D;
// Serves as a lower limit for the mapped blocks, but as the exact size of the block buffer in each
// request and call.
constexpr uint32_t kBlockSize = 2840;
// The position is also the registration's index in the client's steps: index 0 is program 9 and
// index 4 is program 13.
constexpr uint32_t kPrograms[] = {9, 10, 11, 12, 13};

/// The largest buffer of each kind (0 input, 1 output, 2 scratch) of each program's description.
struct Largest {
  uint32_t program;
  uint64_t kind[3];
};
// The rows keep the order of kPrograms, because the row number is passed to the steps as the
// registration's index.
constexpr Largest kLargest[] = {
    {9, {1'089'536, 2'150'784, 262'144}}, {10, {163'840, 163'840, 262'144}},
    {11, {655'360, 10'880, 524'288}},     {12, {655'360, 104'704, 65'536}},
    {13, {1'089'536, 7'168, 65'536}},
};

// Writes the low byte first, whatever the host's own byte order. The value 4 << 16 at offset 0
// becomes the bytes 0, 0, 4, 0. The range is not checked, so the caller makes sure that at + 4
// lies within the vector.
void PutWord(std::vector<std::byte>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::byte>(value >> (8 * i));
}

// Each test boots for itself, through Open, SetUpDetector or Boot, because some of them must look
// at the client before there is a link.
class ClientScenario : public ClientLink {
 protected:
  void Open() {
    Boot();
    ASSERT_EQ(OpenLink(), Status::kDone);
    Settle();  // The bus does not wait for the engine's answers to its map requests.
  }
  /// Sets up all five networks and a shared block for the detector's call.
  void SetUpDetector() {
    // The two arguments of clinit are the first registration and how many to set up, and the
    // answer is how many succeeded, so 5 means all. An ASSERT that fails in here leaves this
    // helper only, not the test that called it.
    Open();
    ASSERT_EQ(Step("clinit", 0, 5), 5u);
    ASSERT_EQ(Step("clalloc", 0), 0u);
  }
  // This is the board's time, not the host's. It is far shorter than the client's wait of a
  // thousand ticks for a reply.
  void Settle() { board.RunFor(100ms); }
};

TEST_F(ClientScenario, TheLinkMapsSixteenProgramBlocksAndSetsUpEveryNetworkInOrder) {
  Open();
  ASSERT_EQ(engine.mapped().size(), 16u);
  for (const auto& [handle, block] : engine.mapped()) EXPECT_GE(block.size, kBlockSize) << handle;
  ASSERT_EQ(Step("clinit", 0, 5), 5u);

  const auto& requests = engine.requests();
  // Two requests for each of five networks. The exact count also keeps i / 2 within kPrograms in
  // the loop below.
  ASSERT_EQ(requests.size(), 10u);
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& request = requests[i];
    // Even positions are descriptions and odd ones loads: request 7 has command 1 and belongs to
    // kPrograms[3], program 12. One network is therefore finished before the next begins.
    EXPECT_EQ(request.message.command, i % 2) << "a description, then a load";
    EXPECT_EQ(request.program, kPrograms[i / 2]);
    EXPECT_EQ(request.message.procedure, kAcam);
    EXPECT_EQ(request.message.subPacketSize, 64u);
    ASSERT_EQ(request.buffers.size(), 1u);
    EXPECT_EQ(request.buffers[0].size, kBlockSize);
  }
  for (size_t r = 0; r < std::size(kLargest); ++r) {
    for (uint64_t kind = 0; kind < 3; ++kind)
      EXPECT_EQ(Step("clbig", r, kind), kLargest[r].kind[kind]) << kLargest[r].program << kind;
    EXPECT_EQ(Step("clblock", r), 1u) << "description and context are the program's block";
  }
}

TEST_F(ClientScenario, ACallCarriesTheBlockTheDescribedBuffersAndTheTagAndCompletesOnce) {
  SetUpDetector();
  // The frame 65,531 is 0xFFFB, close to the top of 16 bits, so that the next call can show what
  // happens when the number outgrows them.
  ASSERT_EQ(Step("clcall", 0, 65'531, 0), 0u);
  board.RunFor(500us);
  ASSERT_EQ(engine.calls().size(), 1u);
  const auto call = engine.calls()[0];
  EXPECT_EQ(call.message.command, 3u);
  EXPECT_EQ(call.message.procedure, kAcam);
  EXPECT_EQ(call.message.subPacketSize, 64u);
  EXPECT_EQ(call.message.programId, 9u);
  EXPECT_EQ(call.message.tag, 0xFFFBu) << "the frame's low 16 bits, context 0";
  EXPECT_EQ(call.message.procedureIndex, 0u);
  // The block, then the description's buffers in call order: scratch, input, output.
  ASSERT_EQ(call.buffers.size(), 4u);
  // The order here differs from the allocator's: the call lists scratch first, whereas scratch
  // lies last in the shared block.
  const uint64_t sizes[] = {kBlockSize, 262'144, 1'089'536, 2'150'784};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(call.buffers[i].size, sizes[i]) << i;
  EXPECT_EQ(call.buffers[1].handle, call.buffers[2].handle) << "one shared block";
  // The allocator's requests in order, each at a multiple of 64: input, output, scratch.
  EXPECT_EQ(call.buffers[2].offset, 0u);
  EXPECT_EQ(call.buffers[3].offset, 1'089'536u);
  // Both earlier sizes are already multiples of 64 (17,024 and 33,606 times), so the offsets are
  // plain sums without padding, and scratch starts at 3,240,320.
  EXPECT_EQ(call.buffers[1].offset, 1'089'536u + 2'150'784u);
  EXPECT_NE(call.buffers[0].handle, call.buffers[1].handle);
  EXPECT_NE(Step("clcallt"), 0u) << "the call is stamped";

  Settle();
  // Item 0 counts completions and goes on to 2 after the second call; item 1 follows the frame
  // number given to clcall. The other items are compared with the program, buffer count and
  // sub-packet size of this call.
  EXPECT_EQ(Step("cldone", 0), 1u);
  EXPECT_EQ(Step("cldone", 1), 0xFFFBu);
  EXPECT_EQ(Step("cldone", 2), 9u);
  EXPECT_EQ(Step("cldone", 3), 4u);
  EXPECT_EQ(Step("cldone", 4), 64u);

  ASSERT_EQ(Step("clcall", 0, 65'536, 1), 0u);
  Settle();
  ASSERT_EQ(engine.calls().size(), 2u);
  // The low 16 bits of 65,536 are zero, so the frame leaves nothing in the tag and the 1 above
  // them is the context alone.
  EXPECT_EQ(engine.calls().back().message.tag, 0x1'0000u) << "frame 65,536 of context 1";
  EXPECT_EQ(Step("cldone", 0), 2u);
}

TEST_F(ClientScenario, RepliesThatNoCallAwaitsAreDroppedAndTheAwaitedOneCompletes) {
  SetUpDetector();
  // Holding the engine's own reply keeps the call outstanding while the made-up replies arrive;
  // otherwise they would all come after the completion and prove less.
  engine.Hold(9);
  ASSERT_EQ(Step("clcall", 0, 7, 0), 0u);
  Settle();
  ASSERT_EQ(engine.held(), 1u);
  const NeuralEnginePeer::Received call = engine.calls().back();
  const auto buffers = NeuralEnginePeer::Returned(call.buffers);
  const std::vector<std::byte> reply = NeuralEnginePeer::ReplyPayload(call);
  // The last word changed below starts at byte 44 and ends at byte 48, so a shorter reply would be
  // written past its end.
  ASSERT_GE(reply.size(), 48u);

  // Each variant differs from the true reply in one respect, so each exercises its own ground for
  // dropping. The call was program 9, frame 7; the words at 40 and 44 turn these into 12 and 8.
  std::vector<std::byte> otherProgram = reply, otherFrame = reply, description = reply;
  PutWord(otherProgram, 40, 12);
  PutWord(otherFrame, 44, 8);
  PutWord(description, 0, 4 << 16);  // command 4 in bytes 2-3
  // The true reply fills the front and zeros the rest, so the length is what sets this one apart.
  std::vector<std::byte> tooLong(600);
  std::copy(reply.begin(), reply.end(), tooLong.begin());
  for (const auto* payload : {&otherProgram, &otherFrame, &tooLong, &description})
    engine.Send(*payload, buffers);
  Settle();
  EXPECT_EQ(Step("cldone", 0), 0u) << "none of them is the awaited reply";
  EXPECT_NE(log().find("sub-packet of 600 bytes dropped"), std::string::npos);
  EXPECT_NE(log().find("unawaited reply"), std::string::npos);

  // The call must have survived the four dropped replies: the held reply still completes it,
  // exactly once and with its own frame.
  EXPECT_EQ(engine.Release(), 1u);
  Settle();
  EXPECT_EQ(Step("cldone", 0), 1u);
  EXPECT_EQ(Step("cldone", 1), 7u);
  engine.Send(reply, buffers);
  Settle();
  EXPECT_EQ(Step("cldone", 0), 1u) << "a second reply to the same call is not awaited";
}

TEST_F(ClientScenario, TheLinkGoesDownAfterTheFiltersLetGoAndComesBackWhole) {
  SetUpDetector();
  engine.Hold(9);
  ASSERT_EQ(Step("clcall", 0, 3, 0), 0u);
  Settle();
  // The call of frame 3 is still outstanding here, so the link closes with a completion owed.
  EXPECT_EQ(CloseLink(), Status::kDone);
  EXPECT_EQ(Step("cldown", 0), 5u) << "every registration's callback";
  EXPECT_EQ(Step("cldown", 1), 5u) << "each ran while the blocks were still the client's";
  EXPECT_TRUE(engine.mapped().empty());
  Settle();
  EXPECT_EQ(Step("cldone", 0), 0u) << "the held reply never comes";

  // The networks have to be set up again after the link returns, since the program blocks are
  // mapped anew.
  ASSERT_EQ(OpenLink(), Status::kDone);
  Settle();
  EXPECT_EQ(engine.mapped().size(), 16u);
  ASSERT_EQ(Step("clinit", 0, 5), 5u);
  // The old allocator goes first: its block went with the old link, and giving it back now must
  // not free the new link's.
  ASSERT_EQ(Step("clalloc", 0), 0u);
  Settle();
  EXPECT_EQ(engine.mapped().size(), 17u) << "the program blocks and the new shared block";
  ASSERT_EQ(Step("clcall", 0, 4, 0), 0u);
  Settle();
  EXPECT_EQ(Step("cldone", 0), 1u);
  EXPECT_EQ(Step("cldone", 1), 4u);
}

TEST_F(ClientScenario, SetUpFailsWithoutALinkOnAnotherVersionAndOnARefusedLoad) {
  Boot();
  // The time is taken to tell a refusal from a wait: without a link the client must answer at once
  // rather than sit out its reply time.
  const rig::Time before = board.now();
  EXPECT_EQ(Step("clinit", 0, 5), 0u) << "no program blocks without the link";
  EXPECT_LT(board.now() - before, 100ms);

  ASSERT_EQ(OpenLink(), Status::kDone);
  engine.SetVersion(9, 0x108'0701);
  EXPECT_EQ(Step("clinit", 0, 1), 0u);
  // Counts everything since boot, so it also shows that the attempt without a link sent nothing.
  // The single request is the description.
  ASSERT_EQ(engine.requests().size(), 1u) << "no load after another version";
  // Program 10 is registration 1. Its description is accepted, so the last request seen is the
  // load, command 1.
  engine.RefuseLoads(10);
  EXPECT_EQ(Step("clinit", 1, 1), 0u);
  EXPECT_EQ(engine.requests().back().message.command, 1u);
  // Starts at registration 2 and takes three, which are programs 11, 12 and 13.
  EXPECT_EQ(Step("clinit", 2, 3), 3u) << "the others are untouched";
}

TEST_F(ClientScenario, SetUpGivesUpOnAReplyThatDoesNotComeWithinAThousandTicks) {
  Open();
  size_t ignored = 0;
  // The consumer takes the messages in the engine's place, so no reply is produced. It holds a
  // reference to the counter, which is declared before it and lives as long as the test body.
  engine.bus().Consume([&](const rig::MediaBusPeer::BufferMessage&) { ++ignored; });
  const rig::Time before = board.now();
  EXPECT_EQ(Step("clinit", 0, 1), 0u);
  const auto waited = board.now() - before;
  EXPECT_EQ(ignored, 1u) << "sent once: the link took it";
  // A wait that begins partway through a tick loses up to one millisecond of the thousand, hence
  // 999. The upper limit leaves room for the step itself.
  EXPECT_GE(waited, 999ms) << "a thousand ticks, the first of them partly";
  EXPECT_LT(waited, 1100ms);
  EXPECT_NE(log().find("request 0 for program 9: no reply"), std::string::npos);
}

TEST_F(ClientScenario, PropertiesAndTheInertFiltersKeepWhatTheyAreGiven) {
  Boot();
  // A last argument of 1 writes and its absence reads. The numbers 0x6300 and 0x63FF are the ends
  // of the accepted range and 0x6400 is the first beyond it. Reading 7 after the 9 was written
  // shows that the two are stored apart.
  EXPECT_EQ(Step("clprop", 0x6300, 7, 1), 7u);
  EXPECT_EQ(Step("clprop", 0x63FF, 9, 1), 9u);
  EXPECT_EQ(Step("clprop", 0x6300), 7u) << "read back";
  EXPECT_EQ(Step("clprop", 0x6400, 1, 1), kNone) << "not the client's";

  struct Case {
    uint64_t filter, id, value, status;
  };
  // Filters 1 and 2 are each tried with their own number and with the other's, so a filter that
  // took everything would fail. A refused number must also give nothing when read.
  const Case cases[] = {
      {1, 0x1808, 1, 0},     {1, 0x1908, 1, kNone}, {2, 0x1908, 1, 0},
      {2, 0x1808, 1, kNone}, {0, 0x2001, 5, 0},     {3, 0x2110, 6, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("cliprop", c.filter, c.id, c.value), c.status) << c.filter << " " << c.id;
    EXPECT_EQ(Step("clirprop", c.filter, c.id), c.status == 0 ? c.value : kNone);
  }

  EXPECT_EQ(Step("clcal", 0, 5), 0u) << "zeros before the first write";
  // With a last argument of 1 the middle one is the byte to fill with; without it, the middle one
  // is the offset to read. Offset 1023 then shows that the fill reached that far, and channel 1
  // that it did not spill over.
  EXPECT_EQ(Step("clcal", 0, 0xA5, 1), 0u);
  EXPECT_EQ(Step("clcal", 0, 1023), 0xA5u);
  EXPECT_EQ(Step("clcal", 1, 0), 0u) << "one record a channel";
  EXPECT_EQ(Step("clcal", 6, 0), kNone);
  EXPECT_EQ(Step("cloob", 2, 1), 1u);
  EXPECT_EQ(Step("cloob", 2, 2), 1u);
  EXPECT_EQ(Step("cloob", 3, 2), 0u);
  EXPECT_EQ(Step("clpce"), 1u);
  EXPECT_EQ(Step("clkey", 2), 2u) << "the key-point filter gives every buffer back";
}

// The steps run in order on the same nodes. Runs of 30 and then 40 ticks give the total 70, the
// mean 35 and 40 as both last and longest; the clearing comes at the end, after the figures are
// read.
TEST_F(ClientScenario, ProfileNodesGatherRunsByName) {
  Boot();
  EXPECT_EQ(Step("clprof", 0), 1u) << "NetInit ran once";
  EXPECT_EQ(Step("clprof", 1), 2u) << "IpcMalloc twice";
  EXPECT_EQ(Step("clprof", 2), 70u) << "30 + 40 ticks";
  EXPECT_EQ(Step("clprof", 3), 40u) << "the longest";
  EXPECT_EQ(Step("clprof", 4), 1u) << "names kept";
  EXPECT_EQ(Step("clprof", 5), 0u) << "cleared";
  EXPECT_NE(log().find("IpcMalloc: 2 runs, last 40, mean 35, longest 40"), std::string::npos);
}

TEST_F(ClientScenario, TheSmallDecompositionGivesTheBitsOfThisProcessorsBuild) {
  Boot();
  // The digest is worked out a second time in the test's own process from the same seed. The
  // comparison is exact, so a difference in rounding fails it where a tolerance would let it pass.
  for (const uint32_t seed : {1u, 2u, 3u})
    EXPECT_EQ(Step("clsvdd", seed), cl_svd::Digest(seed)) << "seed " << seed;
}

/// The client's deepest paths (set-up, calls, dropped replies, the link down and up again) and
/// the inert filters' commands, then each task's high-water mark against the stack it asks for.
TEST_F(ClientScenario, Arm64OnlyTheClientAndTheInertFiltersKeepAQuarterOfTheirStacks) {
  // The marks show only the depth that was reached, so a new deep path in the client or the
  // filters needs a step here to be counted.
  SetUpDetector();
  ASSERT_EQ(Step("clcalln", 0, 3), 3u);
  engine.Send(std::vector<std::byte>(600), {});
  ASSERT_EQ(CloseLink(), Status::kDone);
  ASSERT_EQ(OpenLink(), Status::kDone);
  Settle();
  ASSERT_EQ(Step("clinit", 0, 5), 5u);
  EXPECT_EQ(Step("cliprop", 1, 0x1808, 1), 0u);
  EXPECT_EQ(Step("clcal", 0, 0xA5, 1), 0u);
  EXPECT_EQ(Step("clcal", 0, 3), 0xA5u);
  EXPECT_EQ(Step("clkey", 2), 2u);

  // The names are those given to the constructors in the maker, with the graph's prefix where one
  // is used. A changed name or stack size has to be changed here too.
  const std::pair<const char*, size_t> asked[] = {
      {"OmbrelClient", 4096}, {"FlowKey", 2048}, {"FlowFDDcn", 2048},
      {"FlowADDcn", 2048},    {"PDE", 2048},     {"PCEAlgoT", 2048},
  };
  // Taken once, after all the work above, so that each mark includes it.
  const std::string listing = debug.Info("TaskPool");
  for (const auto& [name, size] : asked) {
    const std::optional<task_stacks::Task> task = task_stacks::Find(listing, name);
    ASSERT_TRUE(task.has_value()) << name;
    EXPECT_EQ(task->asked, size) << name;
    std::printf("%-12s asked %5zu, used %5zu\n", name, size, task->used);
    // A mark of zero would pass the quarter test without anything having been measured.
    EXPECT_GT(task->used, 0u) << name;
    EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << name;
  }
}

}  // namespace
