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
#include "vrn/wire/debug.h"

namespace aop_test {
namespace {

using q6isp::wire::Status;
using Transfer = rig::HubTemperatureChip::Transfer;

constexpr uint32_t kI2cReadProperty = 2309, kI2cWriteProperty = 2310;
constexpr uint8_t kBaselineRegister = 0x0F, kStorageRegister = 0x88;
/// The face-depth projector's driver object on board 172.
constexpr char kProjectorName[] = "FrontIRStrobe";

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

  // The chip saw one read of its baseline a request, each answering the baseline.
  const std::vector<Transfer> reads = chip().ReadsOf(kBaselineRegister);
  ASSERT_EQ(reads.size(), size_t{kReads});
  for (const Transfer& t : reads) {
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
  size_t storage_writes = 0;
  for (const Transfer& t : chip().transfers()) {
    storage_writes += !t.read && t.reg == kStorageRegister && t.bytes == std::vector<uint8_t>{0x3C};
  }
  EXPECT_EQ(storage_writes, 1u);
}

// Board 172's projector reads its module's temperature chip through the hub: its debug function 8
// with a = 5 converts once and polls the chip 1 ms apart until the code is latched.
TEST_F(HubI2c, TheProjectorReadsFiftyEightDegreesOverTheLink) {
  rig::HubTemperatureChip& chip = this->chip();
  chip.SetCelsius(58.4);
  PlaceLinks();
  StartCamera();
  const auto projector = debug.Find(kProjectorName);
  ASSERT_TRUE(projector.has_value()) << Log();

  chip.ClearTransfers();
  (void)debug.Call(vrn::wire::DebugCommand::kSpecialFn,
                   vrn::wire::DebugSpecialFn{projector->handle, {8, 5, 0, 0}});
  board.RunFor(5ms);
  EXPECT_EQ(Occurrences("TUKKO temp: 58 C.\n"), 1u);
  // (31 - 20) x 2.58 + 30 = 58.38: the code the chip latched for 58.4 °C.
  const auto& transfers = chip.transfers();
  ASSERT_GE(transfers.size(), 2u);
  EXPECT_FALSE(transfers[0].read);
  EXPECT_EQ(transfers[0].reg, 0x32u);
  EXPECT_EQ(transfers[0].bytes, std::vector<uint8_t>{0x80});
  std::vector<Transfer> polls;
  for (const Transfer& t : transfers) {
    if (t.read && t.reg == 0x32) polls.push_back(t);
  }
  ASSERT_GE(polls.size(), 2u);
  EXPECT_EQ(polls.back().bytes, std::vector<uint8_t>{31});
  // A wait of 1 ms between polls: on the kernel's 1 ms tick it ends at the first or the second
  // tick after it began, and the link's latency lies on either side of it.
  for (size_t i = 1; i < polls.size(); ++i) {
    const auto apart = polls[i].start - polls[i - 1].start;
    EXPECT_GT(apart, rig::Duration(500us)) << i;
    EXPECT_LT(apart, rig::Duration(2500us)) << i;
  }
}

}  // namespace
}  // namespace aop_test
