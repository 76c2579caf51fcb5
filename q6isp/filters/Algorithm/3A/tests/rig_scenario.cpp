// The 3A test image's own protocol: it boots with its stand-ins and doubles, answers FRAME and
// SETTER in their own records, builds each frame's metadata from the sensor's report over the
// channel's previous record, and refuses a statistics block that the host did not lend.
#include <cstring>
#include <vector>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/tests/rig_fixture.h"

namespace test3a {
namespace {

class Rig : public RigScenario {
 protected:
  void SetUp() override { Boot(); }

  static q6isp::sMetaData MetaDataOf(const FrameMessage& frame) {
    q6isp::sMetaData meta;
    std::memcpy(&meta, frame.answer.metaData, sizeof meta);
    return meta;
  }
};

TEST_F(Rig, AnswersEachRequestInItsOwnRecord) {
  const std::vector<std::byte> block(2048);
  const auto frame = Frame(0, block, SensorReport{});
  EXPECT_EQ(frame->header.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(frame->request.channel, 0u);
  const auto setter = Setter(Filter::kAE, 16, 0, {512, 9});
  EXPECT_EQ(setter->header.status, q6isp::wire::Status::kDone);
}

TEST_F(Rig, BuildsTheFrameMetaDataFromTheSensorsReport) {
  const std::vector<std::byte> block(2048);
  SensorReport report{};
  report.integrationTime = 700'000;
  report.analogGain = 277;
  report.digitalGain = 256;
  report.ispGain = 256;
  report.extraGain = 256;
  report.eitFactor = 256;
  report.frameLength = 1250;
  report.statusWord = 94;
  report.incomingCounter = 3;
  report.frameCounter = 3;
  report.frameNumber = 0x0100'0003;
  report.exposureTimeUs = 16'666.666f;
  report.tileSumScale = 8192;
  report.captureType = 1;
  report.flashPhase = 1;
  report.firstFlag = 1;
  report.aeValid = 1;
  report.whiteBalanceRun = 1;
  report.lux = 400;
  auto frame = Frame(4, block, report, /*filters=*/0);
  q6isp::sMetaData meta = MetaDataOf(*frame);
  q6isp::sAEMetaData ae = q6isp::AERecordOf(meta.exposure);
  EXPECT_EQ(ae.exposure, 700'000u);
  EXPECT_EQ(ae.analogGain, 277);
  EXPECT_EQ(ae.ispGain, 256);
  EXPECT_EQ(ae.extraGain, 256u);
  EXPECT_EQ(ae.evMinusRatio, 256);
  EXPECT_EQ(ae.vFrameSize, 1250u);
  EXPECT_EQ(ae.status, 94);
  EXPECT_EQ(ae.incomingCounter, 3u);
  EXPECT_EQ(ae.frameNumber, 3u);  // 24 bits.
  EXPECT_EQ(ae.tileSumScale, 8192u);
  EXPECT_EQ(ae.cameraChannel, 4);
  EXPECT_EQ(ae.aeValid, 1);
  EXPECT_FLOAT_EQ(ae.exposureTimeUs, 16'666.666f);
  q6isp::sAWBFrameInputs awb = q6isp::LoadAWBFrameInputs(meta);
  EXPECT_EQ(awb.channel, 4);
  EXPECT_EQ(awb.runFlag, 1);
  EXPECT_EQ(awb.flashPhase, 1u);
  EXPECT_FLOAT_EQ(awb.luxEstimate, 400);
  // Sent to no filter, nothing is posted.
  EXPECT_EQ(frame->answer.posted, 0u);
  // The next record starts from this one: what the report does not carry stays.
  SensorReport next = report;
  next.integrationTime = 350'000;
  frame = Frame(4, block, next, /*filters=*/0);
  ae = q6isp::AERecordOf(MetaDataOf(*frame).exposure);
  EXPECT_EQ(ae.exposure, 350'000u);
  EXPECT_EQ(ae.imageWidth, 1536u);
}

TEST_F(Rig, RefusesStatisticsOutsideHostMemory) {
  const auto frame = FrameAt(0x10, 1112, 0);
  EXPECT_EQ(frame->header.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(frame->answer.posted, 0u);
  host.AwaitLog("3ATest: statistics at 0x10, 1112 bytes, are not in host memory\n");
}

TEST_F(Rig, ASetterWithoutARowAnswersAllOnes) {
  const auto setter = Setter(Filter::kAE, 200, 0, {});
  EXPECT_EQ(setter->answer.result, 0xFFFF'FFFFu);
}

}  // namespace
}  // namespace test3a
