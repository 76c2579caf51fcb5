// Six channels on board 172, five at once: phase A streams the rear cameras together, each
// delivering every frame its sensor model made once armed, in order and with consecutive counts;
// judged by the models' frame records (each host frame's time code names the model frame whose
// start latched it) and the host metadata's frame count.
#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"

namespace {

using namespace std::chrono_literals;
using six_test::SixChannels;

class SixStreams : public SixChannels {};

TEST_F(SixStreams, PhaseAEveryChannelDeliversEveryModelFrameInOrder) {
  Boot();
  StartSystem();
  for (const uint32_t channel : six_test::kPhaseA) {
    StreamChannel(channel, six_test::kPreviewConfigurations[channel], six_test::kFrameRate,
                  channel == 0);
  }
  board.RunFor(six_test::kShortPhase);
  for (const uint32_t channel : six_test::kPhaseA) {
    const six_test::StreamVerdict verdict = Judge(channel);
    EXPECT_EQ(verdict.unmatched, 0u) << "channel " << channel;
    EXPECT_EQ(verdict.out_of_order, 0u) << "channel " << channel;
    EXPECT_LE(verdict.missed, 1u) << "channel " << channel;
    EXPECT_NEAR(double(verdict.delivered), double(verdict.expected), 1.0) << "channel " << channel;
    // 30 frames a second, less the first one or two before the interface is armed.
    EXPECT_GE(verdict.delivered, six_test::FramesIn(six_test::kShortPhase) - 3)
        << "channel " << channel;
  }
  for (const auto& frame : frames().frames(0)) {
    EXPECT_TRUE(frame.metadata && frame.preview && frame.raw) << "pipeline mode 5 on channel 0";
  }
  for (const char* drop : six_test::kDropLines) EXPECT_EQ(Occurrences(drop), 0u) << drop;
}

}  // namespace
