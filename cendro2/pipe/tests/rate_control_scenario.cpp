// The rate control's posted commands, served by its own task in the encoder's framework. The QPs
// expected here follow from each stream's settings by hand:
//  - constant QP answers the client's QP whatever the frame;
//  - fixed QP by slice type answers the P, B and I QPs, and the I QP when intra is forced;
//  - the first frame of a controlled stream gets the initial QP: 1920x1080 H.264 at 10 Mbit/s and
//    30 frames a second has 8,160 blocks of 40.8 bits, base 23; 1280x720 HEVC at 2 Mbit/s has
//    0.072 bits a pixel, so it is the low-rate mode, base 26, + 3 for HEVC, + the bit depth's
//    offset.
#include <regex>
#include <string>

#include "cendro2/pipe/tests/wire/rate_control_probe.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class RateControlCommands : public rig::Scenario {
 protected:
  void SetUp() override {
    image.Boot();
    image.host().AwaitLog(rate_control_probe::kDone);
    log = image.host().log().text();
    std::smatch tasks;
    ASSERT_TRUE(std::regex_search(
        log, tasks, std::regex("caller task (-?[0-9]+), rate control task (-?[0-9]+)")));
    caller = tasks[1];
    own_task = tasks[2];
    ASSERT_NE(caller, own_task);
  }

  rig::MarloBoard image{board, vrn::wire::kVideoEncoderBoard, "cendro_rate_probe"};
  std::string log, caller, own_task;
};

TEST_F(RateControlCommands, QpDecisionsAnswerInTheRecord) {
  EXPECT_THAT(log, HasSubstr("constant qp: 31 31\n"));
  EXPECT_THAT(log, HasSubstr("qp by slice type: 33 35 30 30\n"));
  EXPECT_THAT(log, HasSubstr("h264 1080p first qp: 23\n"));
  EXPECT_THAT(log, HasSubstr("hevc 720p first qp: 29\n"));
  EXPECT_THAT(log, HasSubstr("hevc 720p 10-bit first qp: 41\n"));
  // With data-rate limits, 26 bits a block (the HEVC factor of 0.7 included) add 15 - 26 / 4.
  EXPECT_THAT(log, HasSubstr("hevc 720p data-rate limited first qp: 38\n"));
  EXPECT_THAT(log, HasSubstr("h264 1080p look-ahead pass first qp: 23\n"));
}

TEST_F(RateControlCommands, PostedCommandsRunTheRoutinesInTheObjectsTask) {
  // The decision's fields reach the routine in their order: slice type, display order, encode
  // order.
  EXPECT_THAT(log, HasSubstr("+ CRateControl::ProcessRateControl rcIndex 0 isSinglePass 1 "
                             "slice_type 1 eo 12 do 2 mode 2\n"));
  EXPECT_THAT(log, HasSubstr("+ CRateControl::ProcessRateControl rcIndex 0 isSinglePass 1 "
                             "slice_type 2 eo 0 do 0 mode 3\n"));
  // A look-ahead depth makes two passes; the record names the pass that the decisions are for.
  EXPECT_THAT(log, HasSubstr("+ CRateControl::ProcessRateControl rcIndex 1 isSinglePass 0 "
                             "slice_type 2 eo 0 do 0 mode 1\n"));
  // Only the public operations, called from the caller's task, print the lines that name a task.
  EXPECT_THAT(log, HasSubstr("+ CRateControl::Init: thread id:" + caller + "\n"));
  EXPECT_THAT(log, Not(HasSubstr("+ CRateControl::RateControl:")));
  EXPECT_THAT(log, Not(HasSubstr("got the qp")));
}

TEST_F(RateControlCommands, AccumulationBooksOnlyControlledStreams) {
  EXPECT_THAT(log, HasSubstr("accumulate, rate controlled:\n"
                             "+ CRateControl::ProcessAccumulate: rcIndex 0 isSinglePass 1\n"
                             "- CRateControl::ProcessAccumulate\n"));
  EXPECT_THAT(log, HasSubstr("accumulate, constant qp:\n"
                             "+ CRateControl::ProcessAccumulate: rcIndex 0 isSinglePass 1\n"
                             "update bits:"));
}

TEST_F(RateControlCommands, BitUpdatesByEngineAndPass) {
  const std::string entry = "+ CRateControl::ProcessUpdateBits: thread id:" + own_task + "\n";
  const std::string exit = "- CRateControl::ProcessUpdateBits\n";
  for (const std::string& expected : {
           "update bits: engine 1 frame 5 pass 1\n" + entry +
               "ProcessUpdateBits idx 5 bitsFromTranscode 12345\n" + exit,
           "update bits: engine 0 frame 6 pass 1\n" + entry +
               "ProcessUpdateBits idx 6 bitsFromCAVLC 777\n" + exit,
           // The final pass's bits are recorded without a line of their own.
           "update bits: engine 1 frame 7 pass 0\n" + entry + exit,
           "update bits: engine 2 frame 8 pass 1\n" + entry + "Wrong engine type = 2!!! \n" + exit,
       }) {
    EXPECT_THAT(log, HasSubstr(expected));
  }
}

TEST_F(RateControlCommands, UnknownCommandsAreReported) {
  for (const char* id : {"0", "5", "99"}) {
    EXPECT_THAT(log, HasSubstr(std::string("command ") + id + ":\ninvalid rate control command\n"));
  }
}

TEST_F(RateControlCommands, DeletingTheObjectEndsItsTaskAndGivesBackItsMemory) {
  EXPECT_THAT(log, HasSubstr("heap kept 0\n"));
}

}  // namespace
