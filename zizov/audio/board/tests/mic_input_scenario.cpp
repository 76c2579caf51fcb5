// The microphones on the real board: the input path powers MCA 0's domain, starts its frame sync
// and switches its receiver on, and the host gets the model's samples back
// bit for bit; going idle switches every part off again.
#include <algorithm>
#include <array>
#include <utility>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/audio/tests/test_signal.h"
#include "zizov/wire/audio_soc.h"

namespace rig {
namespace {

namespace signal = audio::test_signal;
namespace soc = spu::audio_soc;
using spu::audio::AudioPacketHeader;
using spu::audio::LiveRecordHead;

constexpr uint32_t kLpai = Code("lpai");
constexpr uint32_t kMca0Domain = 1;

class MicInputScenario : public Scenario {
 protected:
  void SetUp() override {
    std::vector<int16_t> samples;
    for (uint64_t frame = 0; frame < 10 * signal::kRate; ++frame) {
      for (uint32_t c = 0; c < signal::kChannels; ++c) samples.push_back(signal::Sample(frame, c));
    }
    aop.audio_soc().Play(std::move(samples));
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
    // The speaker amplifiers' set-up holds the audio loop for a while after the boot.
    board.RunUntil(
        [this] { return aop.bottom_amp().configured() && aop.actuator_amp().configured(); }, 5s,
        "the speaker amplifiers' set-up");
  }

  /// The payloads of the live blocks, joined.
  std::vector<std::byte> TakeLiveAudio() {
    std::vector<std::byte> joined;
    constexpr size_t kHead = sizeof(LiveRecordHead) + sizeof(AudioPacketHeader);
    for (const AopHost::Report& report : aop.hub().TakeReports("aop-audio")) {
      if (report.type != spu::audio::kReportAudio) continue;
      EXPECT_GE(report.payload.size(), kHead);
      joined.insert(joined.end(), report.payload.begin() + kHead, report.payload.end());
    }
    return joined;
  }

  bool Off(uint32_t domain) { return !aop.audio_soc().power_manager().IsOn(domain); }

  AopBoard aop{board};
  AudioHost audio{aop.hub()};
};

TEST_F(MicInputScenario, TheHostGetsTheMicrophonesSamples) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(1s);
  AudioSoc& soc = aop.audio_soc();
  EXPECT_TRUE(soc.power_manager().IsOn(kMca0Domain));
  EXPECT_TRUE(soc.mca(0).ClockedBySync());
  // Without a bit-clock generator the frame sync takes source 0 + 7, as does the formatter's slot
  // value; the formatter selects MCA 0.
  EXPECT_EQ(soc.mca(0).Peek32(soc::mca::kSyncGen + soc::mca::kSyncGenConfig) & 0xF, 7u);
  EXPECT_EQ(soc.mca(0).Peek32(soc::mca::kI2s + soc::mca::kI2sSelect), 7u << 8);
  // Receiver A: sync select 0 + 1, bits 13 and 12, the flag, width select 1, four slots.
  EXPECT_EQ(soc.mca(0).Peek32(soc::mca::kRxSerDesA + soc::mca::kRxControl),
            1u << 16 | 1u << 13 | 1u << 12 | 1u << 10 | 1u << 6 | 3u);
  EXPECT_EQ(soc.mca(0).Peek32(soc::mca::kRxSerDesA + 0x14), ~15u);
  EXPECT_EQ(soc.mca(0).resets(soc::mca::kRxSerDesA), 1u);

  const std::vector<std::byte> joined = TakeLiveAudio();
  ASSERT_GE(joined.size(), (signal::kRate - 640) * signal::kFrameBytes);
  ASSERT_EQ(joined.size() % signal::kFrameBytes, 0u);
  const auto* samples = reinterpret_cast<const int16_t*>(joined.data());
  for (size_t frame = 0; frame < joined.size() / signal::kFrameBytes; ++frame) {
    for (uint32_t c = 0; c < signal::kChannels; ++c)
      ASSERT_EQ(samples[frame * signal::kChannels + c], signal::Sample(frame, c))
          << frame << " " << c;
  }
  EXPECT_GE(audio.GetNode32(Code("mca0"), 109), joined.size());
}

TEST_F(MicInputScenario, TheMeterFollowsTheMicrophones) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(5s);
  const AopHost::Reply state = audio.GetNode(Code("rms "), 206);
  ASSERT_EQ(state.payload.size(), 16u);
  float mean_square;
  std::memcpy(&mean_square, state.payload.data(), sizeof mean_square);
  // Channel 0's sine of amplitude 1000, as A² / 2 scaled by the meter's 25 dB over full scale.
  EXPECT_NEAR(mean_square, 0.1473, 0.02 * 0.1473);
}

TEST_F(MicInputScenario, IdleSwitchesTheMicrophonesOff) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(200ms);
  ASSERT_TRUE(aop.audio_soc().Delivering());
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("idle")), 0u);
  board.RunFor(100ms);
  AudioSoc& soc = aop.audio_soc();
  EXPECT_FALSE(soc.Delivering());
  EXPECT_FALSE(soc.mca(0).ReceiverOn(soc::mca::kRxSerDesA));
  EXPECT_FALSE(soc.mca(0).ClockedBySync());
  for (const uint32_t domain : soc::kDomainKeys) EXPECT_TRUE(Off(domain)) << domain;
  (void)TakeLiveAudio();
  board.RunFor(100ms);
  EXPECT_TRUE(TakeLiveAudio().empty());

  // A second start plays from a flushed channel again.
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(200ms);
  EXPECT_TRUE(soc.Delivering());
  EXPECT_EQ(soc.mca(0).resets(soc::mca::kRxSerDesA), 2u);
}

TEST_F(MicInputScenario, AFifoThatDoesNotDrainKeepsTheReceiverOff) {
  aop.audio_soc().hardware_fifo().Fill(5, /*stuck=*/true);
  (void)audio.PowerRequest(kLpai, Code("runn"));
  board.RunFor(200ms);
  AudioSoc& soc = aop.audio_soc();
  // The flush gives up after 1000 entries; the start then fails before the receiver goes on.
  EXPECT_EQ(soc.hardware_fifo().pops(), 1000u);
  EXPECT_FALSE(soc.mca(0).ReceiverOn(soc::mca::kRxSerDesA));
  EXPECT_EQ(soc.frames_delivered(), 0u);
  EXPECT_TRUE(TakeLiveAudio().empty());
  const bool logged = std::ranges::any_of(board.log(), [](const std::string& line) {
    return line.find("mShimFIFODriver->getLevel() == 0") != std::string::npos;
  });
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace rig

namespace rig {
namespace {

struct ChannelCase {
  const char* what;
  std::array<uint32_t, 4> control;  ///< Available, requested, voice trigger, history.
  uint32_t status;
  std::array<uint32_t, 4> applied;
  uint32_t channels;
};

TEST_F(MicInputScenario, TheChannelControlReachesEveryNodeOfThePath) {
  constexpr std::array<uint32_t, 4> kInitial{0x0F, 0x0F, 4, 1};
  constexpr uint32_t kBad = 0xE00002C2;
  const ChannelCase cases[] = {
      {"two voice-trigger channels", {0x0F, 0x0F, 6, 1}, kBad, kInitial, 4},
      {"no channel enabled", {0x0F, 0x00, 4, 1}, kBad, kInitial, 4},
      {"more channels than the meter keeps", {0x1F, 0x1F, 4, 1}, kBad, kInitial, 4},
      {"the first two channels", {0x0F, 0x03, 4, 1}, 0, {0x0F, 0x03, 4, 1}, 2},
      {"the same again", {0x0F, 0x03, 4, 1}, 0, {0x0F, 0x03, 4, 1}, 2},
      {"voice trigger outside the available", {0x03, 0x03, 4, 0}, 0, {0x03, 0x03, 1, 1}, 2},
      {"back to four", {0x0F, 0x0F, 4, 1}, 0, kInitial, 4},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(audio.SetNode(Code("in0 "), 201, c.control.data(), 16), c.status);
    const AopHost::Reply applied = audio.GetNode(kLpai, 301);
    ASSERT_EQ(applied.payload.size(), 16u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(U32(applied.payload, 4 * i), c.applied[i]) << i;
    for (const auto& [node, property] : {std::pair{Code("mca0"), 106u},
                                         {Code("in0 "), 107u},
                                         {Code("in0 "), 106u},
                                         {Code("mbx0"), 107u},
                                         {Code("kesl"), 107u},
                                         {Code("rms "), 107u},
                                         {kLpai, 302u}}) {
      const AopHost::Reply format = audio.GetNode(node, property);
      ASSERT_EQ(format.payload.size(), 16u);
      EXPECT_EQ(U32(format.payload, 8), c.channels) << property;
      EXPECT_EQ(U32(format.payload, 4), 16000u);
    }
  }
  // Too short a record for the chain itself.
  EXPECT_EQ(audio.SetNode(kLpai, 301, kInitial.data(), 12), kBad);
}

}  // namespace
}  // namespace rig
