// The motion service as the host drives it: commands by exact length, queued and run on "tza".
#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"

namespace rig {
namespace {

constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32, kDescriptor = 1;
constexpr uint32_t kUnsupported = 0xE00002C7;

class MotionServiceScenario : public HubScenario {};

std::vector<std::byte> Ping(uint32_t value, size_t length = 5) {
  std::vector<std::byte> command(length);
  command[0] = std::byte{1};
  for (size_t i = 0; i < 4 && i + 1 < length; ++i) command[i + 1] = std::byte(value >> (8 * i));
  return command;
}

TEST_F(MotionServiceScenario, APingIsAnsweredWithReportOneAndOtherLengthsAreRefused) {
  (void)hub().TakeReports("tza");
  EXPECT_EQ(hub().Call("tza", kMotion, kCommand, Ping(4, 4)).status, kUnsupported);
  EXPECT_EQ(hub().Call("tza", kMotion, kCommand, Ping(6, 6)).status, kUnsupported);
  EXPECT_EQ(hub().Call("tza", kMotion, kCommand, Bytes(uint8_t{7})).status, kUnsupported);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Ping(0x12345678)).status, 0u);
  const AopHost::Report report = hub().AwaitReport("tza", 196);
  ASSERT_EQ(report.payload.size(), 8u);
  EXPECT_EQ(report.payload[0], std::byte{1});
  EXPECT_EQ(U32(report.payload, 1), 0x12345678u);
}

TEST_F(MotionServiceScenario, TheDescriptorNamesTheVendorPage) {
  const AopHost::Reply reply = hub().Call("tza", kMotion, kDescriptor, {});
  ASSERT_EQ(reply.status, 0u);
  ASSERT_EQ(reply.payload.size(), 21u);
  EXPECT_EQ(reply.payload[1], std::byte{0x0C});
  EXPECT_EQ(reply.payload[2], std::byte{0xFF});
  EXPECT_EQ(reply.payload[18], std::byte{0x81});
}

TEST_F(MotionServiceScenario, AConfigureWithAThresholdIsRefusedWithReportSix) {
  (void)hub().TakeReports("tza");
  std::vector<std::byte> configure(46);
  configure[0] = std::byte{6};
  configure[5] = std::byte{1};
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, configure).status, 0u);
  const AopHost::Report report = hub().AwaitReport("tza", 196);
  ASSERT_EQ(report.payload.size(), 8u);
  EXPECT_EQ(report.payload[0], std::byte{6});
}

}  // namespace
}  // namespace rig
