// The AI camera of the vision test image calling the neural engine's real image: its harness plays
// the frames (no path of the real camera image brings the filter one). The engine runs each call's
// TDs on its model, whose toy operation copies the start of a program's input to its output, and
// the scenarios can have a program's output canned over it, or one call's list stall. Judged by
// what crossed the media bus (the snoop), the server's counts, the back channel's records and the
// records the filter posts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "q6isp/tests/q6isp_vision/s2_outputs.h"
#include "q6isp/tests/with_ombrel/engine_rig.h"
#include "q6isp/wire/aicam_metadata.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/ombrel/toy_output.h"

namespace {

using namespace std::chrono_literals;
using namespace engine_test;
using Message = rig::MediaBusSnoop::ProgramMessage;
using q6isp::wire::sCIspAICamFace;
using q6isp::wire::sCIspAICamMeta;

constexpr uint32_t kAcam = 0x6163616D;
constexpr uint32_t kDetector = 9, kSaliency = 13;
constexpr uint16_t kCall = 3, kCallReply = 7;
constexpr uint32_t kRecordBytes = 12'672;
constexpr uint32_t kInputKind = 0, kOutputKind = 1;

/// The programs called on each frame, by the tag's frame, in call order.
std::map<uint32_t, std::vector<uint32_t>> CallsByFrame(const std::vector<Message>& calls) {
  std::map<uint32_t, std::vector<uint32_t>> frames;
  for (const Message& call : calls)
    frames[call.message.tag.get() & 0xFFFF].push_back(call.program());
  return frames;
}

class AICamThroughTheEngine : public VisionWithEngine {
 protected:
  void StartChannel(uint64_t channel) {
    ASSERT_NO_FATAL_FAILURE(BootBoth());
    ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
    ASSERT_EQ(Step("acstart", channel), 0u);
  }
  /// Posts a frame and lets its time pass.
  void Frame(uint64_t channel, uint64_t n, uint64_t mode = 0) {
    ASSERT_EQ(Step("acframe", channel, n, mode), 0u) << n;
    board.RunFor(33ms);
  }
  uint64_t Word(uint64_t at) { return Step("acrw", at); }
  /// The kind-`kind` buffer of a call, by the description its program block held.
  static std::optional<rig::MediaBusSnoop::Buffer> BufferOfKind(const Message& call,
                                                                uint32_t kind) {
    if (!call.block) return std::nullopt;
    const auto& description = call.block->description;
    for (size_t i = 0; i < description.numIoBuffers.get() && i + 1 < call.buffers.size(); ++i) {
      if (description.buffers[i].type.get() == kind) return call.buffers[i + 1];
    }
    return std::nullopt;
  }
};

// --- The first scene: the detector's output canned 0x80 ------------------------------------------

class EmptySceneThroughTheEngine : public AICamThroughTheEngine {
 protected:
  static constexpr uint64_t kFirstFrame = 65531, kFrames = 10;

  void SetUp() override {
    link.SetOutput(kDetector, {}, std::byte{0x80});
    // The saliency network's input as each call found it, and its output as each reply left it.
    link.snoop().Listen([this](const Message& m) {
      if (m.program() != kSaliency) return;
      const auto kind = m.way == rig::MediaBusSnoop::Way::kFromCamera ? kInputKind : kOutputKind;
      const uint16_t command = m.way == rig::MediaBusSnoop::Way::kFromCamera ? kCall : kCallReply;
      if (m.command() != command) return;
      // The reply brings the call's buffers back; the description is the call's.
      const Message& call = m.way == rig::MediaBusSnoop::Way::kFromCamera ? m : last_call_;
      const auto buffer = BufferOfKind(call, kind);
      const auto bytes = buffer ? link.snoop().BytesOf(*buffer) : std::nullopt;
      if (m.way == rig::MediaBusSnoop::Way::kFromCamera) {
        last_call_ = m;
        inputs_.emplace_back(bytes ? std::vector<std::byte>(bytes->begin(), bytes->end())
                                   : std::vector<std::byte>{});
      } else {
        outputs_.emplace_back(bytes ? std::vector<std::byte>(bytes->begin(), bytes->end())
                                    : std::vector<std::byte>{});
      }
    });
  }

  Message last_call_{};
  std::vector<std::vector<std::byte>> inputs_, outputs_;
};

TEST_F(EmptySceneThroughTheEngine, SevenCallsSevenRepliesAndTheSaliencyOutputIsTheToyOperations) {
  ASSERT_NO_FATAL_FAILURE(StartChannel(0));
  for (uint64_t n = 0; n < kFrames; ++n) {
    ASSERT_NO_FATAL_FAILURE(Frame(0, kFirstFrame + n));
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
    EXPECT_EQ(Step("aarpl"), kRecordBytes) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, version)), 0x20080000u) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, frameNumber)), kFirstFrame + n) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, faceCount)), 0u) << n;
    EXPECT_EQ(Step("acrx", 0), kFirstFrame + n);
    EXPECT_EQ(Step("acrx", 4), 1280u);
    EXPECT_EQ(Step("acrx", 8), 800u);
    EXPECT_EQ(Step("acrx", 12), 0u);
  }
  EXPECT_EQ(Step("acrec", 0), 0u) << "one record a frame";
  EXPECT_EQ(Step("acbufs"), 0u) << "every frame's buffers back";

  const std::vector<Message> calls = link.snoop().Requests(kCall);
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  for (const Message& call : calls) {
    EXPECT_EQ(call.message.procedure.get(), kAcam);
    EXPECT_EQ(call.message.subPacketSize.get(), 64u);
    EXPECT_EQ(call.message.procedureIndex, 0u);
    EXPECT_EQ(call.buffers.size(), 4u) << "block, scratch, input, output";
    seen.emplace_back(call.program(), call.message.tag.get());
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {9, 0xFFFB}, {13, 0xFFFB}, {13, 0xFFFD}, {13, 0xFFFF},
      {9, 0x0000}, {13, 0x0001}, {13, 0x0003}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(link.snoop().Replies(kCallReply).size(), 7u);
  EXPECT_THAT(link.ServerInfo(), testing::HasSubstr("  total process CallProc = 7\n"));
  EXPECT_EQ(link.canned(kDetector), 2u);

  // Each saliency call's 7,168 output bytes are its input's first 7,168 XOR the zero weights.
  ASSERT_EQ(inputs_.size(), 5u);
  ASSERT_EQ(outputs_.size(), 5u);
  for (size_t k = 0; k < inputs_.size(); ++k) {
    ASSERT_EQ(outputs_[k].size(), s2_test::saliency::kOutputSize) << k;
    const std::vector<std::byte> zeros(outputs_[k].size());
    EXPECT_EQ(outputs_[k], rig::ombrel::ToyOutput(inputs_[k], zeros)) << k;
  }
}

// --- The second scene: one face, every output canned ---------------------------------------------

TEST_F(AICamThroughTheEngine, OneCannedFaceIsFoundAndFollowed) {
  constexpr uint64_t kChannel = 3, kWidePyramid = 1, kFrames = 10;
  link.SetOutput(kDetector, s2_test::DetectorOutput(), std::byte{0x80});
  link.SetOutput(kSaliency, s2_test::SaliencyOutput(), std::byte{0x80});
  link.SetOutput(10, {}, std::byte{0});
  link.SetOutput(11, {}, std::byte{0});
  ASSERT_NO_FATAL_FAILURE(StartChannel(kChannel));
  const auto face = [&](size_t field) { return Word(offsetof(sCIspAICamMeta, faces) + field); };
  const auto network = [&](size_t field) {
    return Word(offsetof(sCIspAICamMeta, networkFaces) + field);
  };
  for (uint64_t n = 0; n < kFrames; ++n) {
    ASSERT_NO_FATAL_FAILURE(Frame(kChannel, n, kWidePyramid));
    ASSERT_EQ(Step("acrec", kChannel), 1u) << n;
    EXPECT_EQ(Word(offsetof(sCIspAICamMeta, faceCount)), 1u) << n;
    const size_t box = offsetof(sCIspAICamFace, face);
    const uint32_t scaled[4] = {649, 350, 147, 147}, net[4] = {308, 166, 70, 70};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(face(box + 4 * k), scaled[k]) << n << " " << k;
      EXPECT_EQ(network(box + 4 * k), net[k]) << n << " " << k;
    }
    EXPECT_EQ(face(offsetof(sCIspAICamFace, identifier)), 1u) << n;
    EXPECT_EQ(face(offsetof(sCIspAICamFace, confidence)), 880u) << n;
  }
  EXPECT_EQ(Step("acbufs"), 0u);
  const std::map<uint32_t, std::vector<uint32_t>> expected = {
      {0, {9, 13, 10}}, {1, {11}},     {2, {13, 11}}, {3, {11}},     {4, {13, 11}},
      {5, {9, 10}},     {6, {13, 11}}, {7, {11}},     {8, {13, 11}}, {9, {11}}};
  EXPECT_EQ(CallsByFrame(link.snoop().Requests(kCall)), expected);
  EXPECT_EQ(link.snoop().Replies(kCallReply).size(), link.snoop().Requests(kCall).size());
}

// --- The time-out: the saliency call on 65,535 stalls in the engine ------------------------------

TEST_F(AICamThroughTheEngine, AStalledCallTimesOutOnceAndAChannelRestartSetsUpAgain) {
  constexpr uint64_t kFirstFrame = 65531;
  link.SetOutput(kDetector, {}, std::byte{0x80});
  // Released half a second after the camera's 1,000-tick wait has run out.
  link.StallCall(kSaliency, 0xFFFF, 1500ms);
  ASSERT_NO_FATAL_FAILURE(StartChannel(0));
  client.Call(q6isp::wire::CISP_CMD_RPC_ENABLE, q6isp::wire::WordCommand{.value = 1});
  ASSERT_EQ(Step("acprop", 0, 0x1B0F, 1), 0u);
  ASSERT_EQ(Step("acprop", 0, 0x1B03, 1), 0u);
  for (uint64_t n = kFirstFrame; n < 65535; ++n) {
    ASSERT_NO_FATAL_FAILURE(Frame(0, n));
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
  }
  ASSERT_NO_FATAL_FAILURE(Frame(0, 65535));
  board.RunFor(1100ms);
  ASSERT_TRUE(link.stalled_at().has_value());
  EXPECT_NE(log().find("salNet timeout"), std::string::npos);
  EXPECT_EQ(Step("acbufs"), 0u) << "the lost frame's inputs and metadata buffer back at once";
  const size_t calls = link.snoop().Requests(kCall).size();
  for (uint64_t n = 65536; n <= 65540; ++n) ASSERT_NO_FATAL_FAILURE(Frame(0, n));
  EXPECT_EQ(link.snoop().Requests(kCall).size(), calls) << "no calls once the link is lost";
  EXPECT_EQ(Step("acbufs"), 0u) << "later frames released";

  board.RunFor(300ms);  // Past the release: the late reply comes and changes nothing.
  ASSERT_TRUE(link.released_at().has_value());
  const auto late = link.snoop().Replies(kCallReply);
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(late.back().message.tag.get() & 0xFFFF, 0xFFFFu);
  EXPECT_GE(late.back().at, *link.released_at());
  EXPECT_EQ(Step("acrec", 0), 0u) << "no record for 65,535 or after it";

  const auto notifications = back_channel.RecordsOf(q6isp::wire::CISP_CMD_CH_ERROR_NOTIFICATION);
  ASSERT_EQ(notifications.size(), 1u) << "exactly one notification";
  q6isp::wire::sErrorNotification record{};
  std::memcpy(&record, notifications[0]->bytes.data(),
              std::min(sizeof record, notifications[0]->bytes.size()));
  EXPECT_EQ(record.code.get(), 10u);
  EXPECT_EQ(record.value.get(), 0u);
  EXPECT_EQ(record.channel.get(), 0u);
  // 1,000 ticks of 1 ms from the call: the wait ends on a tick, up to one tick short of a second.
  const rig::Duration after = notifications[0]->arrival - *link.stalled_at();
  EXPECT_GE(after, 999ms);
  EXPECT_LE(after, 1010ms);

  // A channel stop and start sets the five networks up again.
  const size_t before = link.snoop().Requests(0).size();
  ASSERT_EQ(Step("acstop", 0), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(Frame(0, 65541));
  EXPECT_EQ(Step("acrec", 0), 1u) << "records again";
  EXPECT_EQ(link.snoop().Requests(0).size(), before + 5);
  EXPECT_EQ(link.snoop().Requests(1).size(), before + 5);
}

}  // namespace
