// The classic line's camera groups on the classic test image: the front group comes up in one
// task with the IMX354 found on channel 2, its hardware sync as the sensor is told it, and the
// rear pairs on boot argument 16.
#include <algorithm>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/wire/capture_sync_commands.h"

namespace classic_test {
namespace {

using q6isp::wire::sCIspCmdChProperty;
using rig::CameraClient;

class CameraGroups : public ClassicScenario {
 protected:
  /// Boots; false while the image's front group is the graph's stand-in, whose camera filters
  /// carry no channel names.
  bool BootWithTheRealGroup() {
    Boot();
    return debug.Find("FrontRGB").has_value();
  }
  CameraClient::ChannelAnswer PropertyWrite(uint32_t ch, uint32_t id, uint32_t value) {
    sCIspCmdChProperty record{};
    record.property = id;
    record.value = value;
    return Command(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(ch), record);
  }
  uint32_t PropertyRead(uint32_t ch, uint32_t id) {
    sCIspCmdChProperty record{};
    record.property = id;
    return Command(q6isp::wire::CISP_CMD_CH_PROPERTY_READ, CameraClient::ChannelWord(ch), record)
        .At<uint32_t>(16);
  }
  /// The bytes the front sensor was written at `address`, in order.
  std::vector<uint8_t> WritesTo(uint32_t address) const {
    std::vector<uint8_t> values;
    for (const auto& w : front_sensor.writes()) {
      if (w.address == address) values.push_back(w.value);
    }
    return values;
  }
  /// Whether the front sensor's register `address` was read and answered `value`.
  bool ReadAs(uint32_t address, uint8_t value) const {
    const auto& reads = front_sensor.reads();
    return std::any_of(reads.begin(), reads.end(),
                       [&](const auto& r) { return r.address == address && r.value == value; });
  }
};

TEST_F(CameraGroups, TheFrontGroupComesUpInOneTaskWithItsSensorFound) {
  ASSERT_TRUE(BootWithTheRealGroup()) << "the front group is the graph's stand-in";
  EXPECT_TRUE(ReadAs(0x0000, 0x03) && ReadAs(0x0001, 0x14)) << "the IMX314 family's id";
  EXPECT_EQ(WritesTo(0x30EB), (std::vector<uint8_t>{0x05, 0x0C}));
  EXPECT_EQ(WritesTo(0x300A), (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(WritesTo(0x300B), (std::vector<uint8_t>{0xFF}));
  EXPECT_TRUE(ReadAs(0xD400, 0x03) && ReadAs(0xD401, 0x54)) << "the IMX354's id";
  EXPECT_TRUE(Logged("IMX354 ES2 Sensor Found!\n")) << log();

  const std::string tasks = debug.Info("TaskPool");
  const std::optional<task_stacks::Task> wrapper = task_stacks::Find(tasks, kFrontWrapperName);
  ASSERT_TRUE(wrapper.has_value()) << tasks;
  EXPECT_EQ(wrapper->asked, 16'384u);
  EXPECT_FALSE(task_stacks::Find(tasks, "FrontRGB").has_value());
  EXPECT_FALSE(task_stacks::Find(tasks, "FrontIR").has_value());
}

TEST_F(CameraGroups, Arm64OnlyTheFrontWrapperKeepsAQuarterOfItsStack) {
  ASSERT_TRUE(BootWithTheRealGroup()) << "the front group is the graph's stand-in";
  const std::optional<task_stacks::Task> wrapper =
      task_stacks::Find(debug.Info("TaskPool"), kFrontWrapperName);
  ASSERT_TRUE(wrapper.has_value());
  std::printf("%s asked %zu, used %zu\n", kFrontWrapperName, wrapper->asked, wrapper->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*wrapper));
}

// The host cannot read 0x533 (the channel controller forwards no read of it): the wrapper's
// answer is read as the controller reads a capture filter's property.
TEST_F(CameraGroups, FrontHardwareSyncReadsBackAndSurvivesTheStop) {
  ASSERT_TRUE(BootWithTheRealGroup()) << "the front group is the graph's stand-in";
  using q6isp::wire::StartStopCommand;
  ASSERT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
            q6isp::wire::Status::kDone);
  PropertyWrite(kFrontRgbChannel, 0x533, 3);
  EXPECT_EQ(Step("qcprop", kFrontRgbChannel, 0x533), 1u);
  PropertyWrite(kFrontRgbChannel, 0x533, 9);
  EXPECT_EQ(Step("qcprop", kFrontRgbChannel, 0x533), 1u) << "a wrong value changes nothing";
  EXPECT_TRUE(Logged("wrong value ! \n"));
  PropertyWrite(kFrontRgbChannel, 0x533, 2);
  EXPECT_EQ(Step("qcprop", kFrontRgbChannel, 0x533), 0u);
}

class RearPairs : public CameraGroups {
 protected:
  void SetUp() override { SetBootArgument(16, 2); }
};

TEST_F(RearPairs, TheClassicLineTakesTheRearCameras) {
  ASSERT_TRUE(BootWithTheRealGroup()) << "the front group is the graph's stand-in";
  EXPECT_TRUE(debug.Find("ICWrapperDualPrime").has_value()) << log();
  EXPECT_TRUE(debug.Find("ICWrapperDualPrimeNew").has_value());
  EXPECT_TRUE(debug.Find("DistDrv").has_value());
  EXPECT_TRUE(debug.Find("DistDrvUnsupported").has_value());
  PropertyWrite(4, 0x533, 3);
  EXPECT_EQ(PropertyRead(4, 0x533), 0u) << "the second pair stays unsynchronised";
}

}  // namespace
}  // namespace classic_test
