// The camera board's models as the unchanged register accesses of an image meet them: the time
// code, timer 1, the configuration block's lines, I2C master 0 with a register chip, the GPIO
// expander with the rails, and on board 175 an SPMI master with its slave. The image only reads
// and writes registers; what the models must do comes from their closed forms.
#include <regex>
#include <string>

#include "q6isp/tests/board_models_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using namespace board_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class BoardModels : public rig::Scenario {
 protected:
  void Run(Job job, uint32_t board_number = rig::CameraBoard::kPlatformId) {
    host.settings().platform_id = board_number;
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
  }
  void AwaitOver(Job job) {
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  void Step(uint32_t step) { host.SetScratch(kStepRegister, step); }
  /// The number that follows `prefix` in the log.
  uint64_t Number(const std::string& prefix) {
    const size_t at = log().find(prefix);
    if (at == std::string::npos) ADD_FAILURE() << prefix << " is not in\n" << log();
    return at == std::string::npos ? 0 : std::stoull(log().substr(at + prefix.size()), nullptr, 0);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board, "q6isp_board_models_image"};
  rig::VrnHost& host = camera.host();
};

TEST_F(BoardModels, TheTimeCodeCountsTheReferenceShiftedByItsModeWhileEnabled) {
  Run(Job::kTimeCode);
  AwaitOver(Job::kTimeCode);
  for (const auto& [what, shift] : {std::pair("mode 2: ", 2), std::pair("mode 0: ", 0)}) {
    const uint64_t counts = Number(what);
    const std::string in = what + std::to_string(counts) + " in ";
    const uint64_t least = Number(in);
    const uint64_t most = Number(in + std::to_string(least) + " to ");
    EXPECT_NEAR(least, 24'000, 24) << "about a millisecond";
    EXPECT_GE(counts + 1, least >> shift) << what;
    EXPECT_LE(counts, (most >> shift) + 1) << what;
  }
  EXPECT_EQ(Number("off: "), 0);
}

TEST_F(BoardModels, TimerOneExpiresEveryTwoMillisecondsUntilItIsStopped) {
  Run(Job::kTimer);
  AwaitOver(Job::kTimer);
  std::vector<uint64_t> at;
  const std::regex line(R"(timer at (\d+) us: 0x10 then 0)");
  for (std::sregex_iterator it(log().begin(), log().end(), line), end; it != end; ++it) {
    at.push_back(std::stoull((*it)[1]));
  }
  ASSERT_EQ(at.size(), 3u) << log();
  for (size_t index = 0; index < at.size(); ++index) {
    EXPECT_NEAR(at[index], 2'000 * (index + 1), 20) << "expiry " << index;
  }
  EXPECT_THAT(log(), HasSubstr("timer expired 3 times\n"));
  EXPECT_FALSE(camera.timers().timer(1).line().level());
}

TEST_F(BoardModels, TheConfigurationBlockRaisesEachSourceOnItsLineUntilItIsAcknowledged) {
  rig::camera::ConfigurationBlock& block = camera.configuration();
  Run(Job::kConfigurationBlock);
  host.AwaitLog("enabled\n");
  block.SourceDone(3);
  block.SourceDone(22 + 3);
  EXPECT_TRUE(block.line(86 - 32).level());
  EXPECT_EQ(board.bus().Read32(rig::camera::IspBanks::BankBase(0) + 0x094), 0x8u);
  Step(1);
  host.AwaitLog("line 86 served\n");
  EXPECT_FALSE(block.line(86 - 32).level()) << "written back";
  EXPECT_THAT(log(), HasSubstr("line 86 source 67: 0x8\nline 86 source 68: 0x8\n"));

  host.AwaitLog("listening\n");
  block.Raise(2, 0x10);
  EXPECT_FALSE(block.line(33 - 32).level()) << "outside the first source's mask";
  block.Raise(22, 0x10);
  Step(2);
  host.AwaitLog("done\n");
  EXPECT_THAT(log(), HasSubstr("line 48 source 22: 0x10\ndone\n"));
  EXPECT_THAT(log(), Not(HasSubstr("line 33")));
}

TEST_F(BoardModels, AnI2cMasterClocksTransactionsOutToItsChipsAtTheRateItIsGiven) {
  rig::I2cRegisterChip chip(2);
  chip[3] = 0x33;
  chip[4] = 0x44;
  rig::I2cRegisterChip absent_neighbour(2);
  camera.i2c_bus(0).Attach(kRegisterChip, chip);
  camera.i2c_bus(1).Attach(kAbsentChip, absent_neighbour);
  Run(Job::kI2c);
  AwaitOver(Job::kI2c);

  EXPECT_EQ(chip[0x1234], 0xAB);
  const auto& transactions = camera.i2c(0).log();
  ASSERT_EQ(transactions.size(), 3u);
  EXPECT_EQ(transactions[0].ended - transactions[0].started, 38us) << "1 MHz: 1 + 4 x 9 + 1 clocks";
  EXPECT_EQ(transactions[0].status, 1u << 27);
  EXPECT_EQ(transactions[1].ended - transactions[1].started, 57us);
  EXPECT_THAT(transactions[1].received, ElementsAre(0x33, 0x44));
  EXPECT_EQ(transactions[2].status, 1u << 27 | 1u << 21);
  EXPECT_THAT(log(), HasSubstr("received 0x33\nreceived 0x44\nreceived 0x100\n"));
  EXPECT_THAT(log(), HasSubstr(": 0x8200000 then 0\njob"));
  EXPECT_NEAR(Number("transfer done after "), 38 * 24, 24);
  EXPECT_EQ(absent_neighbour[0], 0) << "another bus";
}

TEST_F(BoardModels, TheExpanderAndThePinsSwitchTheRails) {
  Run(Job::kExpanderAndPins);
  AwaitOver(Job::kExpanderAndPins);
  const rig::camera::CameraPower& power = camera.power();
  EXPECT_TRUE(power.Logged("BUCK0 1800 mV"));
  EXPECT_TRUE(power.Logged("focus supply on"));
  EXPECT_TRUE(power.Logged("strobe enable on"));
  EXPECT_TRUE(power.on(camera.rails().strobe_enable));
  EXPECT_FALSE(power.on(camera.rails().channel0_enable));
}

TEST_F(BoardModels, AnSpmiMasterAnswersFromItsSlaveAndFaultsForAnAbsentOne) {
  rig::SpmiRegisterChip pmu;
  pmu[kSpmiRegister] = 0x5A;
  camera.spmi(0).Attach(kSpmiSlave, pmu);
  Run(Job::kSpmi, 175);
  AwaitOver(Job::kSpmi);
  EXPECT_THAT(log(), HasSubstr("vector 192\nqueue 0x20000\nresponse 0x00000938 data 0x5a\n"
                               "queue 0x1000000\nvector 196\nfaults 0x20000\n"
                               "fault 0x1dc00538 extension 0x1\n"));
  EXPECT_FALSE(camera.spmi(0).line().level());
}

TEST_F(BoardModels, BoardOneSeventyFourHasNoSpmiAddresses) {
  Run(Job::kSpmi);
  AwaitOver(Job::kSpmi);
  EXPECT_THAT(log(), HasSubstr("no SPMI addresses\n"));
}

}  // namespace
