// The codec behind node "codc", clocked by "cmck" through the chain "acmm": powering the chain
// finds the chip and moves its reference to the external input (keeping the RCO running), and
// idling it returns to the RCO. Register access goes through the codec's 32-bit register port.
#include <cstring>

#include "zizov/audio/tests/audio_host.h"

namespace rig {
namespace {

constexpr uint32_t kCodc = Code("codc"), kCmck = Code("cmck"), kAcmm = Code("acmm");
constexpr uint32_t kBadArgument = 0xE00002C2;
constexpr uint32_t kAsp2Control = 0x4C0000;

class Cs42l77Scenario : public Scenario {
 protected:
  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  Cs42l77& codec() { return aop.audio_soc().codec(); }
  AopHost::Reply Access(uint32_t address, bool write, const std::vector<uint32_t>& words,
                        uint8_t address_size = 4) {
    spu::audio::RegisterAccess head{};
    head.node = kCodc;
    head.address_size = address_size;
    head.direction = write ? 1 : 0;
    std::vector<std::byte> payload;
    Append(payload, &head, sizeof head);
    Append(payload, &address, address_size);
    AppendWord(payload, static_cast<uint32_t>(4 * words.size()));
    if (write) Append(payload, words.data(), 4 * words.size());
    return audio.Sub(spu::audio::sub_command::kRegisterAccess, payload);
  }

  AopBoard aop{board};
  AudioHost audio{aop.hub()};
};

TEST_F(Cs42l77Scenario, PoweringMovesTheReferenceToTheExternalInputAndBack) {
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_EQ(audio.GetNode32(kCmck, 100), Code("pwrd"));
  // Source 2 clears bits 0, 4 and 5; the RCO went off with the switch and on again to stay.
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect) & 0x31u, 0u);
  EXPECT_TRUE(codec().rco_on());
  EXPECT_EQ(codec().writes(Cs42l77::kBlockEnable), 2u);
  EXPECT_EQ(audio.GetNode32(kCodc, 201), 1u);

  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("idle")), 0u);
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect) & 0x20u, 0x20u);
  EXPECT_TRUE(codec().rco_on());
  EXPECT_EQ(codec().writes(Cs42l77::kBlockEnable), 2u);
}

TEST_F(Cs42l77Scenario, RefusedTransfersAreRetriedAndAMissingCodecFailsThePowerUp) {
  // Each register read or write is tried five times.
  aop.buses().i2c(0).RefuseNext(4);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect) & 0x31u, 0u);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("idle")), 0u);
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect), Cs42l77::kSelectRco);

  aop.buses().i2c(0).Detach(Cs42l77::kAddress);
  EXPECT_NE(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_NE(audio.GetNode32(kCmck, 100), Code("pwrd"));
}

TEST_F(Cs42l77Scenario, RegisterAccessUsesWholeBigEndianWords) {
  const AopHost::Reply id = Access(Cs42l77::kDeviceIdRegister, false, {0});
  ASSERT_EQ(id.status, 0u);
  ASSERT_GE(id.payload.size(), 4u);
  uint32_t word = 0;
  std::memcpy(&word, id.payload.data(), 4);
  EXPECT_EQ(word, Cs42l77::kDeviceId);

  // Two words land in consecutive registers, four addresses apart.
  ASSERT_EQ(Access(kAsp2Control, true, {0x11223344, 0x00000005}).status, 0u);
  EXPECT_EQ(codec().word(kAsp2Control), 0x11223344u);
  EXPECT_EQ(codec().word(kAsp2Control + 4), 5u);

  EXPECT_EQ(Access(kAsp2Control, false, {0}, 2).status, kBadArgument);
  spu::audio::RegisterAccess head{};
  head.node = kCodc;
  head.address_size = 4;
  head.direction = 1;
  std::vector<std::byte> odd;
  Append(odd, &head, sizeof head);
  AppendWord(odd, kAsp2Control);
  AppendWord(odd, 3);
  Append(odd, "abc", 3);
  EXPECT_EQ(audio.Sub(spu::audio::sub_command::kRegisterAccess, odd).status, kBadArgument);
}

}  // namespace
}  // namespace rig
