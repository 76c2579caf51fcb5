// The microphones on the real board: the input path powers MCA 0's domain, starts its frame sync
// and switches its receiver on, and the host gets the model's samples back
// bit for bit; going idle switches every part off again.
#include <algorithm>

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
