// The motion service as the host drives it: commands by exact length, queued and run on "tza".
#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"

namespace rig {
namespace {

// Sends raw commands to "tza" and reads what comes back on two paths: the status of the call,
// which says whether the command was accepted, and a later report of type 196, whose first byte
// tells what it answers. The tests that wait for a report clear the queue first, so that the first
// one awaited belongs to their own command.
constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32, kDescriptor = 1;
constexpr uint32_t kUnsupported = 0xE00002C7;

class MotionServiceScenario : public HubScenario {};

std::vector<std::byte> Ping(uint32_t value, size_t length = 5) {
  std::vector<std::byte> command(length);
  command[0] = std::byte{1};
  // Low byte first: 0x12345678 gives the bytes 01 78 56 34 12. A length of 4 cuts off the value's
  // top byte and 6 leaves a zero at the end; the length must be at least 1.
  for (size_t i = 0; i < 4 && i + 1 < length; ++i) command[i + 1] = std::byte(value >> (8 * i));
  return command;
}

TEST_F(MotionServiceScenario, APingIsAnsweredWithReportOneAndOtherLengthsAreRefused) {
  (void)hub().TakeReports("tza");
  // The values 4 and 6 differ from the last ping's, so a report for a refused command would be
  // caught below.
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
  // Status 0 only means that the command was taken; the refusal itself arrives as a report.
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, configure).status, 0u);
  const AopHost::Report report = hub().AwaitReport("tza", 196);
  ASSERT_EQ(report.payload.size(), 8u);
  EXPECT_EQ(report.payload[0], std::byte{6});
}

TEST_F(MotionServiceScenario, AStateRequestReplaysTheStateEchoOnlyOnceTheHostGaveIt) {
  std::vector<std::byte> send_state(46);
  send_state[0] = std::byte{6};
  send_state[10] = std::byte{0xFF};  // No log words.
  send_state[28] = std::byte{1};
  std::vector<std::byte> echo(48);
  echo[0] = std::byte{16};
  // Distinct values, 0xA1 to 0xCF, make a shifted or missing byte visible in the replay.
  for (size_t i = 1; i < echo.size(); ++i) echo[i] = std::byte(0xA0 + i);
  (void)hub().TakeReports("tza");

  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, send_state).status, 0u);
  const AopHost::Report first = hub().AwaitReport("tza", 196);
  ASSERT_EQ(first.payload.size(), 128u);
  EXPECT_EQ(first.payload[0], std::byte{27});

  // Nothing else was reported before: the next state request is again report 27 first.
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, echo).status, 0u);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, send_state).status, 0u);
  const AopHost::Report again = hub().AwaitReport("tza", 196);
  ASSERT_EQ(again.payload.size(), 128u);
  EXPECT_EQ(again.payload[0], std::byte{27});
  const AopHost::Report replay = hub().AwaitReport("tza", 196);
  ASSERT_EQ(replay.payload.size(), 40u);
  // The replay is 4 + 36 = 40 bytes: code 21, two echo bytes, a zero in place of echo[3], then
  // echo[4] to echo[39]. The echo's last eight bytes are not sent back.
  std::vector<std::byte> expected = {std::byte{21}, echo[1], echo[2], std::byte{0}};
  expected.insert(expected.end(), echo.begin() + 4, echo.begin() + 40);
  EXPECT_EQ(replay.payload, expected);
}

}  // namespace
}  // namespace rig
