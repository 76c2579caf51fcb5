// The AI-camera filter's test faces and its profile of the detection network, on the vision image
// with the neural engine's peer: channel 0, frames of 2,560 x 1,600 with Y = Cb = Cr = 128 (an
// empty scene), window 8 of 1,280 x 800.
#include <string>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/wire/command.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kFirstFrame = 65531;
// Host record: the face count, then 32 face records of 104 bytes with the identifier at 100.
constexpr uint64_t kFaceCount = 24, kFaces = 52, kFaceSize = 104, kFaceIdentifier = 100;

class AICamReading : public vision_test::VisionScenario {
 protected:
  void StartChannel() {
    Boot();
    ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
    ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
    ASSERT_EQ(Step("acstart", 0), 0u);
  }
  void Frame(uint64_t n) {
    ASSERT_EQ(Step("acframe", 0, n, 0), 0u) << n;
    board.RunFor(33ms);
  }
};

// Every record's buffer, from the channel's metadata pool, carries status word 1 and the record's
// 12,672 bytes. Once channel 1 records replay data (0x1B02 bit 4 sets it on channel 0 too) a
// record is 12,672 bytes and the debug block's 3,006,592 rounded; channel 2's pool holds records
// without the block, and its payload stays within its buffer.
TEST_F(AICamReading, EveryRecordCarriesStatusWordOneAndAPayloadItsBufferHolds) {
  StartChannel();
  for (uint64_t n = 0; n < 2; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
    EXPECT_EQ(Step("aarst"), 1u) << n;
    EXPECT_EQ(Step("aarpl"), 12672u) << n;
  }
  ASSERT_EQ(Step("acstart", 1), 0u);
  ASSERT_EQ(Step("acstart", 2), 0u);
  ASSERT_EQ(Step("acprop", 1, 0x1B02, 1u << 4), 0u);
  ASSERT_EQ(Step("acframe", 1, kFirstFrame + 2, 0), 0u);
  board.RunFor(300ms);
  ASSERT_EQ(Step("acrec", 1), 1u);
  EXPECT_EQ(Step("aarpl"), 12672u + 3006592u);
  ASSERT_EQ(Step("acframe", 2, kFirstFrame + 3, 0), 0u);
  board.RunFor(100ms);
  ASSERT_EQ(Step("acrec", 2), 1u);
  EXPECT_EQ(Step("aarst"), 1u);
  EXPECT_EQ(Step("aarpl"), 12672u);
  EXPECT_EQ(Step("acbufs"), 0u);
}

// With tracking off detection runs on every frame and reports its own faces: none in this scene,
// so the five test faces are faces 0 to 4 of the record, numbered on from the detected ones.
TEST_F(AICamReading, CornerFacesContinueTheFaceNumbering) {
  StartChannel();
  ASSERT_EQ(Step("acprop", 0, 0x1B15, 0), 0u);
  ASSERT_EQ(Step("acprop", 0, 0x1B40, 1), 0u);
  for (uint64_t n = 0; n < 2; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
    EXPECT_EQ(Step("acrw", kFaceCount), 5u) << n;
    for (uint64_t k = 0; k < 5; ++k) {
      EXPECT_EQ(Step("acrw", kFaces + kFaceSize * k + kFaceIdentifier), k) << n << " face " << k;
    }
  }
  EXPECT_NE(log().find("appendCornerFaces = 1"), std::string::npos);
  EXPECT_EQ(Step("acbufs"), 0u);
}

// Frames 0-4: detection on frame 0 only, saliency on 0, 2 and 4. The detection network's node
// counts the one detection call; saliency's calls are not the detection network's time.
TEST_F(AICamReading, TheDetectionNetworksProfileCountsOnlyDetectionCalls) {
  StartChannel();
  ASSERT_EQ(Step("acprop", 0, 0x1B03, 1u << 1), 0u);
  for (uint64_t n = 0; n < 5; ++n) {
    Frame(kFirstFrame + n);
    ASSERT_EQ(Step("acrec", 0), 1u) << n;
  }
  const size_t calls = engine.calls().size();
  EXPECT_EQ(calls, 4u) << "one detection and three saliency calls";
  ASSERT_EQ(Step("acstop", 0), 0u);
  board.RunFor(10ms);
  EXPECT_NE(log().find("SSD Net Full: 1 runs"), std::string::npos) << log();
}

}  // namespace
