// The 3A test image's own protocol: it boots with its stand-ins and doubles, answers FRAME and
// SETTER in their own records, and refuses a statistics block that the host did not lend.
#include <vector>

#include "q6isp/filters/Algorithm/3A/tests/rig_fixture.h"

namespace test3a {
namespace {

class Rig : public RigScenario {
 protected:
  void SetUp() override { Boot(); }
};

TEST_F(Rig, AnswersEachRequestInItsOwnRecord) {
  const std::vector<std::byte> block(2048);
  const auto frame = Frame(0, block, SensorReport{});
  EXPECT_EQ(frame->header.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(frame->request.channel, 0u);
  const auto setter = Setter(Filter::kAE, 80, 0, {1, 2});
  EXPECT_EQ(setter->header.status, q6isp::wire::Status::kDone);
}

TEST_F(Rig, RefusesStatisticsOutsideHostMemory) {
  const auto frame = FrameAt(0x10, 1112, 0);
  EXPECT_EQ(frame->header.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(frame->answer.posted, 0u);
  EXPECT_THAT(log(), testing::HasSubstr("3ATest: statistics at 0x10, 1112 bytes, are not in host "
                                        "memory"));
}

}  // namespace
}  // namespace test3a
