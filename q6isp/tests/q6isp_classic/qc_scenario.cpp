// The classic capture filter's commands: the front sensor's module memory read from the host
// while the channel is stopped, in full and past its end; the deferred commands' records, which
// every refusal gives back and whose posters a refusal releases; the characterisation table's
// bounds.
#include <algorithm>
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/wire/sensor_commands.h"

namespace classic_test {
namespace {

using q6isp::wire::sCIspCmdChSensorNVMGet;
using q6isp::wire::Status;

/// A read request with room for `kRoom` bytes after its head, each set to a mark that the read
/// overwrites only where it reads.
template <size_t kRoom>
struct NvmRequest {
  static constexpr uint8_t kMark = 0xA5;
  explicit NvmRequest(uint32_t size) {
    head.size = size;
    data.fill(kMark);
  }
  sCIspCmdChSensorNVMGet head{};
  std::array<uint8_t, kRoom> data;
};

constexpr char kDouble[] = "the front channel runs the capture double";

class ClassicCommands : public ClassicScenario {
 protected:
  /// Boots and answers whether channel `ch` runs the classic filter: the scenarios skip
  /// themselves while the image still gives the channel the capture double.
  bool BootWithClassicFilter(uint32_t ch) {
    Boot();
    return Step("qcreal", ch) == 1;
  }
  /// The system's start: the channels leave idle and take their commands.
  void StartSystem() {
    using q6isp::wire::StartStopCommand;
    ASSERT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
              Status::kDone);
  }

  template <size_t kRoom>
  rig::CameraClient::ChannelAnswer NvmGet(const NvmRequest<kRoom>& request) {
    return Command(q6isp::wire::CISP_CMD_CH_SENSOR_NVM_GET,
                   rig::CameraClient::ChannelWord(kFrontRgbChannel), request);
  }
};

TEST_F(ClassicCommands, StoppedNvmReadGivesTheModulesBytes) {
  ASSERT_TRUE(BootWithClassicFilter(kFrontRgbChannel)) << kDouble;
  StartSystem();
  const NvmRequest<96> request(96);
  const auto answer = NvmGet(request);
  ASSERT_EQ(answer.status, Status::kDone) << log();
  EXPECT_EQ(answer.At<uint32_t>(16), 96U);
  const std::vector<uint8_t>& otp = front_otp();
  ASSERT_GE(otp.size(), 96U);
  for (size_t n = 0; n < 96; ++n) {
    EXPECT_EQ(answer.At<uint8_t>(20 + n), otp[n]) << "byte " << n;
  }
}

TEST_F(ClassicCommands, NvmReadPastTheEndStopsAtTheModulesSize) {
  ASSERT_TRUE(BootWithClassicFilter(kFrontRgbChannel)) << kDouble;
  StartSystem();
  const NvmRequest<4000> request(4000);
  const auto answer = NvmGet(request);
  ASSERT_EQ(answer.status, Status::kDone) << log();
  const std::vector<uint8_t>& otp = front_otp();
  ASSERT_EQ(otp.size(), 2176U);
  EXPECT_EQ(answer.At<uint32_t>(16), 2176U);
  for (size_t n = 0; n < otp.size(); n += 97) EXPECT_EQ(answer.At<uint8_t>(20 + n), otp[n]) << n;
  // Nothing is written past the memory's end.
  for (size_t n = otp.size(); n < 4000; n += 61) {
    EXPECT_EQ(answer.At<uint8_t>(20 + n), NvmRequest<4000>::kMark) << n;
  }
}

TEST_F(ClassicCommands, RefusedDeferredCommandsGiveTheirRecordsBack) {
  constexpr uint32_t ch = kFrontRgbChannel;
  ASSERT_TRUE(BootWithClassicFilter(ch)) << kDouble;
  StartSystem();
  ASSERT_EQ(Step("qcfree", ch), 12U);
  // A deferred code without a handler is refused, and takes no record with it. The processor's
  // refusal stays inside the filter: the poster is acknowledged as for any command and answers 0.
  EXPECT_EQ(Step("qcdist", ch, 20), 0U);
  EXPECT_EQ(Step("qcfree", ch), 12U);
  // Eight commands wait for a trigger (or are refused by the machine's state): either way the
  // records in use are those that wait.
  ASSERT_EQ(Step("qcpend", ch, 8), 0U);
  const uint64_t waiting = 12 - Step("qcfree", ch);
  EXPECT_TRUE(waiting == 8 || waiting == 0) << waiting;
  // A streaming mode that cannot join them is refused; its poster, held until the mode is set,
  // is released all the same, and the refused record is free again.
  Step("qcsmode", ch, 1);
  EXPECT_EQ(12 - Step("qcfree", ch), waiting);
}

TEST_F(ClassicCommands, CharacterisationPastItsThirteenEntriesChangesNothing) {
  constexpr uint32_t ch = kFrontRgbChannel;
  ASSERT_TRUE(BootWithClassicFilter(ch)) << kDouble;
  StartSystem();
  for (uint64_t index = 0; index < 13; ++index)
    ASSERT_EQ(Step("qciso", ch, index, 100 + index), 0U);
  const uint64_t base = Step("qcisob", ch, front_mode4::kConfiguration);
  ASSERT_GE(base, 100U);
  ASSERT_LT(base, 113U);
  for (const uint64_t index : {13U, 200U, 255U}) EXPECT_EQ(Step("qciso", ch, index, 9999), 0U);
  EXPECT_EQ(Step("qcisob", ch, front_mode4::kConfiguration), base);
}

}  // namespace
}  // namespace classic_test
