// I2C through the hub: the host's properties 2309 and 2310 on a camera channel make the camera ask
// the real hub, over the control link, to read and write the projector's temperature chip on the
// hub's bus 0. The chip's own transfer log and the snooped requests and replies are the truth.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>

#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "rig/devices/aop/temperature_chip.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace aop_test {
namespace {

using q6isp::wire::Status;
using Transfer = rig::HubTemperatureChip::Transfer;

constexpr uint32_t kI2cReadProperty = 2309, kI2cWriteProperty = 2310;
constexpr uint8_t kBaselineRegister = 0x0F, kStorageRegister = 0x88;

class HubI2c : public AopScenario {
 protected:
  /// CISP_CMD_START in the firmware's own mode, as the host's driver starts the camera, after it
  /// took the back channel's notifications.
  void StartCamera() {
    using namespace q6isp::wire;
    ASSERT_EQ(peers.client().Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status,
              Status::kDone);
    ASSERT_EQ(peers.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  }
  Status PropertyWrite(uint32_t property, uint32_t value) {
    q6isp::wire::sCIspCmdChProperty record{};
    record.property = property;
    record.value = value;
    return peers.client()
        .Channel(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, rig::CameraClient::ChannelWord(0), record)
        .status;
  }
  rig::HubTemperatureChip& chip() { return peers.aop().buses().temperature_chip(); }

  /// Board 174's wide camera on channel 0, so that START sets the channel up and it takes
  /// channel commands.
  rig::camera::sensors::Imx343 wide{board};
  rig::PlacedSensor wide_placed{peers.camera(), wide, rig::Board174Channel0(peers.camera())};
};

TEST_F(HubI2c, AHundredReadsOfTheTemperatureChipAndAWriteOfItsStorage) {
  PlaceLinks();
  StartCamera();
  chip().ClearTransfers();
  peers.snoop().Clear();
  constexpr int kReads = 100;
  for (int i = 0; i < kReads; ++i)
    ASSERT_EQ(PropertyWrite(kI2cReadProperty, 0x000F), Status::kDone);
  board.RunFor(5ms);  // The last line reaches the host's log.
  EXPECT_EQ(Occurrences("SendI2CReadMsgToAOP() return = 0, readData = 20\n"), size_t{kReads});
  EXPECT_EQ(Occurrences("Timeout waiting for VUZ response"), 0u);
  EXPECT_EQ(Occurrences("I2CRead used"), 0u);

  // The chip saw one read of its baseline a request, and nothing else.
  ASSERT_EQ(chip().transfers().size(), size_t{kReads});
  for (const Transfer& t : chip().transfers()) {
    EXPECT_TRUE(t.read);
    EXPECT_EQ(t.reg, kBaselineRegister);
    EXPECT_EQ(t.bytes, std::vector<uint8_t>{rig::HubTemperatureChip::kBaseline});
  }

  // Each request on ring B has its reply on ring A within 2 ms, by the snoop's board times.
  std::map<uint16_t, rig::Time> asked;
  for (const auto& [at, message] : peers.Messages(Link::kControl, PeerBoard::kToHub)) {
    if (message.type == link::type::kI2cRead) asked[message.sequence] = at;
  }
  ASSERT_EQ(asked.size(), size_t{kReads});
  rig::Duration worst{};
  size_t replies = 0;
  for (const auto& [at, message] : peers.Messages(Link::kControl, PeerBoard::kToCamera)) {
    if (message.type != link::type::kI2cReadReply) continue;
    ASSERT_TRUE(asked.contains(message.sequence)) << message.sequence;
    worst = std::max(worst, at - asked[message.sequence]);
    ++replies;
  }
  EXPECT_EQ(replies, size_t{kReads});
  EXPECT_LE(worst, rig::Duration(2ms));
  RecordProperty(
      "worst_i2c_read_us",
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(worst).count()));

  chip().ClearTransfers();
  ASSERT_EQ(PropertyWrite(kI2cWriteProperty, 0x3C), Status::kDone);
  board.RunFor(5ms);
  EXPECT_EQ(Occurrences("SendI2CWriteMsgToAOP() return = 0, writeData = 60\n"), 1u);
  EXPECT_EQ(chip()[kStorageRegister], 0x3C);
  ASSERT_EQ(chip().transfers().size(), 1u);
  EXPECT_FALSE(chip().transfers()[0].read);
  EXPECT_EQ(chip().transfers()[0].reg, kStorageRegister);
}

}  // namespace
}  // namespace aop_test
