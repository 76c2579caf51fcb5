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
  SyslogHost& syslog() { return aop.host().syslog(); }
  /// Log lines from the `from`th on that contain `text`.
  size_t Logged(std::string_view text, size_t from = 0) {
    size_t count = 0;
    for (size_t i = from; i < syslog().lines().size(); ++i)
      count += syslog().lines()[i].text.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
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
  // Whether the chip is enabled, and whether its bus is ready, are the driver's to say.
  const uint32_t one = 1;
  EXPECT_NE(audio.SetNode(kCodc, 200, &one, sizeof one), 0u);
  EXPECT_EQ(audio.GetNode32(kCodc, 200), 0u);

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
  const size_t from = syslog().lines().size();
  EXPECT_NE(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_NE(audio.GetNode32(kCmck, 100), Code("pwrd"));
  // The chip was found before, so only the select's read runs: five tries, then the node gives up.
  // Only the start of a log line is kept.
  syslog().AwaitLine("mCodec.selectRefClockSource(mExternalReferenceClockSource)");
  EXPECT_EQ(Logged("exp \"_transferData(kIODirectionIn, &inAddress, sizeof(AddressType)", from),
            5u);
  EXPECT_EQ(Logged("exp \"_read32Reg(inAddress, dataRead, inRetryCount)\" fail", from), 1u);
  EXPECT_EQ(Logged("exp \"_maskWrite32Reg(CS42L77_CCM_MCLK_SRC_SEL, mclkSourceSelection", from),
            1u);
}

TEST_F(Cs42l77Scenario, TheIdentityMustHoldEveryBitOfTheDeviceId) {
  // One bit short: the port stays down, logged, and the reference still moves.
  codec().set_word(Cs42l77::kDeviceIdRegister, 0x42A76);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  syslog().AwaitLine("exp \"_ping()\" fail");
  EXPECT_EQ(Logged("exp \"ret\" fail, _ping(), ln "), 1u);
  EXPECT_EQ(Logged("stat 0xe00002d8"), 2u);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("idle")), 0u);

  // Extra bits are allowed: the next power-up finds the chip.
  codec().set_word(Cs42l77::kDeviceIdRegister, 0xFFFFFFFF);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("idle")), 0u);
  EXPECT_EQ(Logged("exp \"_ping()\" fail"), 1u);
}

TEST_F(Cs42l77Scenario, SelectingTheCurrentSourceWritesNothing) {
  // The chip already runs on input 2, its RCO off: only the RCO is started, to stay on.
  codec().set_word(Cs42l77::kClockSelect, 0);
  codec().set_word(Cs42l77::kBlockEnable, 0);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_EQ(codec().writes(Cs42l77::kClockSelect), 0u);
  EXPECT_EQ(codec().writes(Cs42l77::kBlockEnable), 1u);
  EXPECT_TRUE(codec().rco_on());

  // Back to the RCO, which is running: the select register alone changes.
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("idle")), 0u);
  EXPECT_EQ(codec().writes(Cs42l77::kClockSelect), 1u);
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect), Cs42l77::kSelectRco);
  EXPECT_EQ(codec().writes(Cs42l77::kBlockEnable), 1u);
}

TEST_F(Cs42l77Scenario, AnRcoThatNeverSettlesIsGivenUpAfterAHundredReads) {
  // The switch to input 2 stands; stopping the RCO times out and is logged only.
  codec().set_settle_reads(-1);
  ASSERT_EQ(audio.PowerRequest(kAcmm, Code("pwrd")), 0u);
  EXPECT_EQ(codec().word(Cs42l77::kClockSelect) & 0x31u, 0u);
  syslog().AwaitLine("exp \"_waitForRCOReady()\" fail, _enableRCO()");
  EXPECT_EQ(Logged("fail, stat 0xe00002d8, _waitForRCOReady()"), 1u);
  // The driver still counts the RCO as running, so it is not started again to stay on.
  EXPECT_FALSE(codec().rco_on());
  EXPECT_EQ(codec().writes(Cs42l77::kBlockEnable), 1u);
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
