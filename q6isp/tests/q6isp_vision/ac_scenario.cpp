// The AI-camera filter on the vision image with the neural engine's peer: the link and set-up on
// an empty scene (channel 0, frames 65,531 to 65,540 of 2,560 x 1,600, 8-bit Y = Cb = Cr = 128),
// and a network reply that never comes. The figures are those the peer's descriptions, the
// detection network's schedule (every fifth frame from the first) and saliency's (every second)
// give, worked out here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/command.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kAcam = 0x6163616D;
constexpr uint64_t kFirstFrame = 65531, kFrames = 10;
// Host record offsets.
constexpr uint64_t kVersion = 0, kFrame = 4, kOutW = 16, kOutH = 20, kFaceCount = 24, kConst28 = 28,
                   kConst32 = 32, kDebug = 48, kScale = 6708, kModels = 6840, kMapSize = 7544,
                   kMapStride = 7548, kMap = 7552;

class AICamFilter : public vision_test::VisionScenario {
 protected:
  void StartChannel() {
    Boot();
    ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
    ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
    ASSERT_EQ(Step("acstart", 0), 0u);
  }
  /// The record of frame kFirstFrame + n of the empty scene.
  void CheckEmptyRecord(uint64_t n) {
    EXPECT_EQ(Step("acrw", kVersion), 0x20080000u);
    EXPECT_EQ(Step("acrw", kFrame), kFirstFrame + n);
    EXPECT_EQ(Step("acrw", kOutW), 1280u);
    EXPECT_EQ(Step("acrw", kOutH), 800u);
    EXPECT_EQ(Step("acrw", kFaceCount), 0u);
    EXPECT_EQ(Step("acrw", kConst28), 3300u);
    EXPECT_EQ(Step("acrw", kConst32), 0xFFFFFFFFu);
    EXPECT_EQ(Step("acrw", kDebug), 0u);
    EXPECT_EQ(Step("acrw", kScale), std::bit_cast<uint32_t>(1280.0f * 0.0016447369f));
    // Detection runs on the first and sixth frames, saliency on every second from the first.
    const bool saliency = n % 2 == 0, detection = n % 5 == 0;
    EXPECT_EQ(Step("acrw", kModels) & 0xFF, saliency || detection ? 2u : 1u) << n;
    EXPECT_EQ(Step("acrw", kMapSize), saliency ? (48u << 16 | 76u) : 0u) << n;
    EXPECT_EQ(Step("acrw", kMapStride), saliency ? (1u << 16 | 80u) : 0u) << n;
    EXPECT_EQ(Step("acrw", kMap + 20 * 80 + 40), 0u) << "no salient cell in an even scene";
    EXPECT_EQ(Step("acrx", 0), kFirstFrame + n);
    EXPECT_EQ(Step("acrx", 4), 1280u);
    EXPECT_EQ(Step("acrx", 8), 800u);
    EXPECT_EQ(Step("acrx", 12), 0u);
  }
  /// Posts frame `n` and runs the board to the next frame's time.
  void Frame(uint64_t n, uint64_t mode = 0) {
    ASSERT_EQ(Step("acframe", 0, n, mode), 0u) << n;
    board.RunFor(33ms);
  }
};

TEST_F(AICamFilter, LinkSetUpAndAnEmptyScene) {
  StartChannel();
  for (uint64_t n = 0; n < kFrames; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
    CheckEmptyRecord(n);
  }
  EXPECT_NE(log().find("AICAM load models in BufferProcessor"), std::string::npos);

  // Requests 0 then 1 for each network in order, then only calls.
  const auto& requests = engine.requests();
  const uint32_t programs[] = {9, 10, 11, 12, 13};
  ASSERT_GE(requests.size(), 10u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(requests[2 * k].message.command.get(), 0u) << k;
    EXPECT_EQ(requests[2 * k].program, programs[k]) << k;
    EXPECT_EQ(requests[2 * k + 1].message.command.get(), 1u) << k;
    EXPECT_EQ(requests[2 * k + 1].program, programs[k]) << k;
  }
  // Detection on 65,531 and 65,536; saliency on the odd frames; the trackers have nothing.
  const auto calls = engine.calls();
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  for (const auto& call : calls) {
    EXPECT_EQ(call.message.procedure.get(), kAcam);
    EXPECT_EQ(call.message.subPacketSize.get(), 64u);
    EXPECT_EQ(call.message.procedureIndex, 0u);
    EXPECT_EQ(call.buffers.size(), 4u) << "block, scratch, input, output";
    seen.push_back({call.program, call.message.tag.get()});
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {9, 0xFFFB}, {13, 0xFFFB}, {13, 0xFFFD}, {13, 0xFFFF},
      {9, 0x0000}, {13, 0x0001}, {13, 0x0003}};
  EXPECT_EQ(seen, expected);
  // Detection's buffers as its description gives them: scratch, input, output, all in the one
  // shared block of 6,399,360 bytes (mapped in whole 16 KiB pages) beside the 16 program blocks.
  ASSERT_FALSE(calls.empty());
  const auto& detection = calls.front().buffers;
  ASSERT_EQ(detection.size(), 4u);
  EXPECT_EQ(detection[1].size, 262144u);
  EXPECT_EQ(detection[2].size, 1089536u);
  EXPECT_EQ(detection[3].size, 2150784u);
  EXPECT_EQ(detection[1].handle, detection[3].handle);
  size_t programBlocks = 0, sharedBlocks = 0;
  for (const auto& [handle, block] : engine.mapped()) {
    programBlocks += block.size == 16384 ? 1 : 0;
    sharedBlocks += block.size == (6399360 + 16383) / 16384 * 16384 ? 1 : 0;
  }
  EXPECT_EQ(programBlocks, 16u);
  EXPECT_EQ(sharedBlocks, 1u);

  EXPECT_EQ(Step("acrec", 0), 0u) << "one record a frame";

  EXPECT_EQ(Step("prroin"), kFrames);
  EXPECT_EQ(Step("acbufs"), 0u) << "every frame's buffers back";
}

TEST_F(AICamFilter, AReplyThatNeverComesEndsTheFrameAndTheLinkUntilTheChannelStartsAgain) {
  StartChannel();
  client.Call(q6isp::wire::CISP_CMD_RPC_ENABLE, q6isp::wire::WordCommand{.value = 1});
  ASSERT_EQ(Step("acprop", 0, 0x1B0F, 1), 0u);
  ASSERT_EQ(Step("acprop", 0, 0x1B03, 1), 0u);
  for (uint64_t n = 0; n < 4; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
  }
  engine.Hold(13, 0xFFFF);
  Frame(65535);
  board.RunFor(1100ms);
  EXPECT_NE(log().find("salNet timeout"), std::string::npos);
  EXPECT_EQ(Step("acbufs"), 0u) << "the lost frame's inputs and metadata buffer back at once";
  const size_t callsBefore = engine.calls().size();
  for (uint64_t n = 65536; n <= 65540; ++n) Frame(n);
  EXPECT_EQ(engine.calls().size(), callsBefore) << "no calls once the link is lost";
  EXPECT_EQ(Step("acbufs"), 0u) << "later frames released";
  EXPECT_EQ(engine.Release(), 1u);
  board.RunFor(10ms);
  EXPECT_EQ(Step("acrec", 0), 0u) << "no record for 65,535 or after it, the late reply neither";
  const auto notifications = back_channel.RecordsOf(q6isp::wire::CISP_CMD_CH_ERROR_NOTIFICATION);
  ASSERT_EQ(notifications.size(), 1u) << "exactly one notification";
  q6isp::wire::sErrorNotification record{};
  std::memcpy(&record, notifications[0]->bytes.data(),
              std::min(sizeof record, notifications[0]->bytes.size()));
  EXPECT_EQ(record.code.get(), 10u);
  EXPECT_EQ(record.value.get(), 0u);

  // A channel stop and start sets the networks up again on a new block.
  const size_t requestsBefore = engine.requests().size();
  ASSERT_EQ(Step("acstop", 0), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  Frame(65541);
  EXPECT_EQ(Step("acrec", 0), 1u) << "records again";
  const auto& requests = engine.requests();
  ASSERT_GE(requests.size(), requestsBefore + 10);
  for (size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(requests[requestsBefore + k].message.command.get(), k % 2) << k;
  }
}

TEST_F(AICamFilter, WithoutTheNotificationPropertyATimeOutSendsNothing) {
  StartChannel();
  client.Call(q6isp::wire::CISP_CMD_RPC_ENABLE, q6isp::wire::WordCommand{.value = 1});
  Frame(kFirstFrame);
  ASSERT_EQ(Step("acrec", 0), 1u);
  engine.Hold(13, 0xFFFD);
  Frame(kFirstFrame + 1);
  Frame(kFirstFrame + 2);
  board.RunFor(1100ms);
  EXPECT_EQ(back_channel.RecordsOf(q6isp::wire::CISP_CMD_CH_ERROR_NOTIFICATION).size(), 0u);
  EXPECT_EQ(Step("acbufs"), 0u);
}

TEST_F(AICamFilter, TheLinkGoingDownInAFrameEndsItAndARestartSetsUpAgain) {
  StartChannel();
  engine.Hold(9, 0xFFFB);
  ASSERT_EQ(Step("acframe", 0, kFirstFrame, 0), 0u);
  board.RunFor(300ms);  // The set-up, then the detection call whose reply is held.
  ASSERT_EQ(engine.held(), 1u);
  EXPECT_EQ(CloseLink(), q6isp::wire::Status::kDone);
  board.RunFor(2ms);
  EXPECT_EQ(Step("acbufs"), 0u) << "the frame ends, its buffers back";
  EXPECT_EQ(Step("acrec", 0), 0u) << "no record";
  Frame(kFirstFrame + 1);
  EXPECT_EQ(Step("acbufs"), 0u) << "frames meanwhile released";
  EXPECT_EQ(Step("acrec", 0), 0u);
  EXPECT_NE(log().find("OmbrelClient: endpoint 0 closed"), std::string::npos);
  EXPECT_EQ(log().find("detNet timeout"), std::string::npos) << "a lost link is no time-out";
  ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
  ASSERT_EQ(Step("acstop", 0), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  Frame(kFirstFrame + 2);
  EXPECT_EQ(Step("acrec", 0), 1u) << "records again";
  EXPECT_EQ(Step("acrw", kFrame), kFirstFrame + 2);
}

/// While detection is awaited: a reply for another program, one with another frame's tag and one
/// of 600 bytes come first; none ends the wait, and the real reply does.
TEST_F(AICamFilter, RepliesThatTheFrameDoesNotAwaitAreIgnored) {
  StartChannel();
  engine.Hold(9, 0xFFFB);
  ASSERT_EQ(Step("acframe", 0, kFirstFrame, 0), 0u);
  board.RunFor(300ms);
  ASSERT_EQ(engine.held(), 1u);
  const auto calls = engine.calls();
  ASSERT_FALSE(calls.empty());
  const rig::NeuralEnginePeer::Received& call = calls.back();
  ASSERT_EQ(call.program, 9u);
  const std::vector<std::byte> reply = rig::NeuralEnginePeer::ReplyPayload(call);
  const auto buffers = rig::NeuralEnginePeer::Returned(call.buffers);
  rig::NeuralEnginePeer::Request other{};
  std::memcpy(&other, reply.data(), std::min(sizeof other, reply.size()));
  other.programId = 12;
  engine.Send(base::BytesOf(other), buffers);
  other.programId = 9;
  other.tag = 0xFFFC;
  engine.Send(base::BytesOf(other), buffers);
  std::vector<std::byte> longer(600);
  std::memcpy(longer.data(), reply.data(), reply.size());
  engine.Send(longer, buffers);
  board.RunFor(5ms);
  EXPECT_EQ(Step("acrec", 0), 0u) << "the frame still waits";
  EXPECT_EQ(engine.Release(), 1u);
  board.RunFor(50ms);
  ASSERT_EQ(Step("acrec", 0), 1u);
  EXPECT_EQ(Step("acrw", kFrame), kFirstFrame);
  EXPECT_EQ(Step("acbufs"), 0u);
}

/// Detection described with an input of 393,216 bytes: the block keeps room for the 1,089,536
/// bytes that the CV pipe writes, and each call tells the engine the description's size.
TEST_F(AICamFilter, ABufferHoldsWhatTheCVPipeWritesWhateverTheDescriptionSays) {
  rig::neural_engine::Description detection = engine.description(9);
  ASSERT_EQ(detection.count, 3u);
  ASSERT_EQ(detection.buffers[1].kind, rig::neural_engine::Kind::kInput);
  detection.buffers[1].size = 393216;
  engine.Describe(9, detection);
  StartChannel();
  Frame(kFirstFrame);
  ASSERT_EQ(Step("acrec", 0), 1u);
  // The shared block: input 1,089,536, output 2,150,784, saliency 7,168, scratch 524,288, six
  // channels' kernels and score maps (163,840 + 10,880), crops 655,360 and 163,840, attribute
  // batches 655,360 and 104,704: 6,399,360 bytes, mapped in whole 16 KiB pages.
  constexpr uint64_t kSharedBlock = (6399360 + 16383) / 16384 * 16384;
  bool found = false;
  for (const auto& [handle, block] : engine.mapped()) found = found || block.size == kSharedBlock;
  EXPECT_TRUE(found) << "the shared block keeps the CV pipe's input";
  const auto calls = engine.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().program, 9u);
  ASSERT_EQ(calls.front().buffers.size(), 4u);
  EXPECT_EQ(calls.front().buffers[2].size, 393216u) << "the call says the description's size";
}

/// Replay data on (0x1B02 bit 3): the debug block follows the record, its section table as the
/// writer lays it out; 8-bit levels fit their rooms and keep their headers, 16-bit levels of a
/// 2,560 x 1,600 frame do not (2,048,000 bytes against 1,310,720 for level 0) and get zero ones.
TEST_F(AICamFilter, ReplayDataCopiesTheLevelsThatFitTheirRooms) {
  Boot();
  ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
  ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
  ASSERT_EQ(Step("acstart", 1), 0u);
  ASSERT_EQ(Step("acprop", 1, 0x1B02, 1u << 3), 0u);
  ASSERT_EQ(Step("acframe", 1, kFirstFrame, 0), 0u);
  board.RunFor(300ms);
  ASSERT_EQ(Step("acrec", 1), 1u);
  constexpr uint64_t kBlock = 12672;
  EXPECT_EQ(Step("acrw", kDebug), kBlock);
  EXPECT_EQ(Step("acrw", kBlock + 4), 3006592u);
  const uint64_t sections[5][2] = {
      {1966144, 256}, {491584, 1966400}, {130624, 2457984}, {49216, 2588608}, {368768, 2637824}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Step("acrw", kBlock + 8 + 8 * k), sections[k][0]) << k;
    EXPECT_EQ(Step("acrw", kBlock + 12 + 8 * k), sections[k][1]) << k;
  }
  EXPECT_EQ(Step("acrw", kBlock + 8 + 8 * 5), 0u) << "section 5 absent";
  // Level headers: luma width, height, stride, 0, chroma width, height, stride.
  const uint64_t levels[3][3] = {{1280, 800, 1280}, {640, 400, 640}, {320, 200, 320}};
  for (uint64_t level = 0; level < 3; ++level) {
    EXPECT_EQ(Step("aclvl", level, 0), levels[level][0]) << level;
    EXPECT_EQ(Step("aclvl", level, 4), levels[level][1]) << level;
    EXPECT_EQ(Step("aclvl", level, 8), levels[level][2]) << level;
    EXPECT_EQ(Step("aclvl", level, 20), levels[level][1] / 2) << level;
  }
  ASSERT_EQ(Step("acframe", 1, kFirstFrame + 1, 1), 0u);
  board.RunFor(100ms);
  ASSERT_EQ(Step("acrec", 1), 1u);
  for (uint64_t level = 0; level < 3; ++level) {
    for (uint64_t at = 0; at < 28; at += 4) EXPECT_EQ(Step("aclvl", level, at), 0u) << level;
  }
  EXPECT_EQ(Step("acbufs"), 0u);
}

TEST_F(AICamFilter, AFrameWithoutASizeIsDroppedAndTheNextIsProcessed) {
  StartChannel();
  Frame(kFirstFrame);
  ASSERT_EQ(Step("acrec", 0), 1u);
  ASSERT_EQ(Step("acprop", 0, 0x1B03, 1), 0u);
  const size_t calls = engine.calls().size();
  Frame(kFirstFrame + 1, 2);
  EXPECT_NE(log().find("AICam: fr 65532 invalid inputs"), std::string::npos);
  EXPECT_EQ(Step("acrec", 0), 0u);
  EXPECT_EQ(Step("acbufs"), 0u);
  EXPECT_EQ(engine.calls().size(), calls);
  Frame(kFirstFrame + 2);
  EXPECT_EQ(Step("acrec", 0), 1u) << "the next good frame";
  EXPECT_EQ(Step("acrw", kFrame), kFirstFrame + 2);
}

TEST_F(AICamFilter, ANetworkOfAnotherVersionFailsTheSetUpWithinItsTriesAndReleasesTheFrame) {
  engine.SetVersion(9, 0x1080701);
  StartChannel();
  ASSERT_EQ(Step("acframe", 0, kFirstFrame, 0), 0u);
  board.RunFor(5000ms);
  EXPECT_EQ(Step("acprop", 0, 0x1B19, 1), 0u) << "the property write is answered";
  EXPECT_EQ(Step("acbufs"), 0u) << "the frame is released";
  EXPECT_EQ(Step("acrec", 0), 0u);
  EXPECT_EQ(engine.calls().size(), 0u);
  EXPECT_NE(log().find("AICam delay 5ms to re-try initialization"), std::string::npos);
  // The next frame tries again, and with the right version it runs.
  engine.SetVersion(9, 0x1080700);
  ASSERT_EQ(Step("acframe", 0, kFirstFrame + 1, 0), 0u);
  board.RunFor(200ms);
  EXPECT_EQ(Step("acrec", 0), 1u);
}

/// The filter's deepest paths (set-up, detection and saliency frames, the tracker, a lost reply,
/// the property writes), then its task's high-water mark against the 6,144 bytes it asks for.
TEST_F(AICamFilter, Arm64OnlyTheFilterKeepsAQuarterOfItsStack) {
  StartChannel();
  ASSERT_EQ(Step("acprop", 0, 0x1B03, 1), 0u);
  for (uint64_t n = 0; n < 6; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
  }
  engine.Hold(13, 0xFFFF & (kFirstFrame + 6));
  Frame(kFirstFrame + 6);
  board.RunFor(1100ms);
  ASSERT_EQ(Step("acstop", 0), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  Frame(kFirstFrame + 7);
  ASSERT_EQ(Step("acrec", 0), 1u);
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), "FlowAICam");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 6144u);
  std::printf("FlowAICam asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_GT(task->used, 0u);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

}  // namespace
