// Board 172 whole: the real image boots on both PMUs and their bridges, and START sets up the six
// channels of the board's table, each with the sensor of its position.
#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"
#include "q6isp/wire/back_channel.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

/// The trace event of a channel's hardware start.
constexpr uint32_t kHardwareStarted = 0x1A7;

class BoardWhole : public six_test::SixChannels {};

TEST_F(BoardWhole, StartSetsUpAllSixChannelsEachWithItsSensor) {
  Boot();
  const size_t from = log().size();
  StartSystem(0x100);
  board.RunFor(20ms);
  size_t started = 0;
  for (const auto& trace : back_channel.Traces()) started += trace.event == kHardwareStarted;
  EXPECT_EQ(started, 6u) << log().substr(from);
  EXPECT_EQ(Occurrences("sensor not available", from), 0u);
  EXPECT_EQ(Occurrences("No sensor found on channel"), 0u);
  // Each chip heard its driver over its PMU's bridge: the sensors their set-up, the depth
  // camera's projector and the time-of-flight camera's laser their strobe drivers' probes.
  for (unsigned channel = 0; channel < rig::board172::kPositions; ++channel) {
    EXPECT_FALSE(fitting.sensor(channel).writes().empty()) << "channel " << channel;
  }
  EXPECT_FALSE(fitting.projector().writes().empty());
  EXPECT_FALSE(fitting.laser().writes().empty());
}

}  // namespace
