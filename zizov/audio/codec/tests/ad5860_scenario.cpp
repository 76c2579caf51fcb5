// The haptics' AD5860 behind node "sknt": configuring or unconfiguring it through property 200
// puts the chip into standby and keeps its other bits; register access checks its addresses.
#include "zizov/audio/tests/audio_host.h"

namespace rig {
namespace {

constexpr uint32_t kSknt = Code("sknt");
constexpr uint32_t kBadArgument = 0xE00002C2;

class Ad5860Scenario : public Scenario {
 protected:
  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  uint32_t Configure(uint32_t value) { return audio.SetNode(kSknt, 200, &value, sizeof value); }
  AopHost::Reply Access(uint8_t address, bool write, uint8_t value = 0) {
    spu::audio::RegisterAccess head{};
    head.node = kSknt;
    head.address_size = 1;
    head.direction = write ? 1 : 0;
    std::vector<std::byte> payload;
    Append(payload, &head, sizeof head);
    Append(payload, &address, 1);
    AppendWord(payload, 1);
    if (write) Append(payload, &value, 1);
    return audio.Sub(spu::audio::sub_command::kRegisterAccess, payload);
  }
  uint8_t& mode() { return aop.audio_soc().ad5860()[2]; }

  AopBoard aop{board};
  AudioHost audio{aop.hub()};
};

TEST_F(Ad5860Scenario, ConfiguringPutsTheChipIntoStandby) {
  EXPECT_EQ(mode(), 0xA8);
  ASSERT_EQ(Configure(1), 0u);
  EXPECT_EQ(mode(), 0xA9);
  EXPECT_EQ(audio.GetNode32(kSknt, 200), 1u);
  // The same value again touches no register.
  mode() = 0xA8;
  ASSERT_EQ(Configure(7), 0u);
  EXPECT_EQ(mode(), 0xA8);
  // Unconfiguring goes to standby too.
  ASSERT_EQ(Configure(0), 0u);
  EXPECT_EQ(mode(), 0xA9);
  EXPECT_EQ(audio.GetNode32(kSknt, 200), 0u);
}

TEST_F(Ad5860Scenario, RegisterAccessStopsAtTheLastRegister) {
  aop.audio_soc().ad5860()[0xD0] = 0x5C;
  const AopHost::Reply last = Access(0xD0, false);
  ASSERT_EQ(last.status, 0u);
  ASSERT_GE(last.payload.size(), 1u);
  EXPECT_EQ(last.payload[0], std::byte{0x5C});
  EXPECT_EQ(Access(0xD1, false).status, kBadArgument);
  EXPECT_EQ(Access(0xD1, true, 1).status, kBadArgument);
  EXPECT_EQ(Access(0x10, true, 0x33).status, 0u);
  EXPECT_EQ(aop.audio_soc().ad5860()[0x10], 0x33);
}

TEST_F(Ad5860Scenario, AFailedStandbyWriteChangesNothing) {
  aop.buses().i2c(1).Detach(AudioSoc::kAd5860Address);
  EXPECT_NE(Configure(1), 0u);
  EXPECT_EQ(audio.GetNode32(kSknt, 200), 0u);
}

}  // namespace
}  // namespace rig
