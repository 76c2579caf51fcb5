// The core line's exposure pipeline on the real image: exposure and white balance settle on the
// grey card, and a manual exposure set while streaming reaches the wide IMX343A through its
// latencies (coarse integration one frame late, analogue gain in the frame it is written),
// judged from the sensor model's truth, the frames' pixels and their host metadata.
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_awb.h"

namespace {

using namespace core_test;
using q6isp::wire::Status;

/// The manual setting of the scenario: 10,000 µs at 2.0 (analogue 512), ISP and digital 1.0.
constexpr uint32_t kExposureUs = 10'000;
constexpr uint16_t kAnalogGain = 512;
/// 801.6 ticks a µs: 8,016,000 ticks in whole lines of 2,216, on the binned modes' alignment of
/// four lines (mask 0x3FFFC): 3,616 lines, 9,996 µs.
constexpr uint32_t kExposureLines = (8'016'000 / wide_mode8::kLineLength) & 0x3FFFC;
/// 65,536 / (256 - 128) = 512.
constexpr uint32_t kAnalogueCode = 128;
static_assert(kExposureLines == 3616);

/// The means above the pedestal of a raw frame's R, G and B samples (RGGB, 10-bit in 16-bit
/// little-endian words).
struct ChannelMeans {
  double r, g, b;
};
ChannelMeans MeansAbovePedestal(std::span<const std::byte> raw) {
  constexpr double kPedestal = 16;
  double sum[3] = {};
  uint64_t count[3] = {};
  for (uint32_t y = 0; y < wide_mode8::kHeight; ++y) {
    for (uint32_t x = 0; x < wide_mode8::kWidth; ++x) {
      const size_t at = size_t{y} * wide_mode8::kRawStride + 2 * size_t{x};
      const auto sample = static_cast<uint32_t>(std::to_integer<uint8_t>(raw[at])) |
                          static_cast<uint32_t>(std::to_integer<uint8_t>(raw[at + 1])) << 8;
      const size_t c = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
      sum[c] += sample - kPedestal;
      ++count[c];
    }
  }
  return {sum[0] / count[0], sum[1] / count[1], sum[2] / count[2]};
}

class CaExposure : public CoreScenario {
 protected:
  /// The raw means of each wide frame at the host, taken as it arrives (its buffer is lent again).
  void AtDelivery(const rig::FrameHost::Frame& frame) override {
    if (frame.channel != wide_mode8::kChannel || !frame.raw) return;
    means_.resize(frames().frames(frame.channel).size());
    means_.back() = MeansAbovePedestal(frames().Plane(frame, Kind::kRaw));
  }
  std::vector<std::optional<ChannelMeans>> means_;

  /// Section 2 of a frame's host metadata, when the frame carries one with that section.
  std::optional<q6isp::wire::sCIspMetaDataSharedAE> ExposureSection(
      const rig::FrameHost::Frame& frame) {
    if (!frame.metadata) return std::nullopt;
    const std::span<const std::byte> bytes = frames().Plane(frame, Kind::kMetadata);
    q6isp::wire::sCIspMetaDataShared header{};
    if (bytes.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    const uint32_t offset = header.sectionOffset[2];
    q6isp::wire::sCIspMetaDataSharedAE section{};
    if (offset == 0 || offset + sizeof section > bytes.size()) return std::nullopt;
    std::memcpy(&section, bytes.data() + offset, sizeof section);
    return section;
  }
};

/// The scene's light: T × analogue gain × digital gain of a model frame, as the grey card takes it.
double Brightness(const rig::camera::sensors::FrameRecord& frame) {
  const double lines = frame.exposure_lines;
  const double analogue = 65536.0 / (256.0 - frame.analogue_code);
  return lines * wide_mode8::kLineLength * analogue * frame.digital_gain;
}

// Disabled: while the wide camera streams raw frames to the host, no statistics reach the
// exposure and white-balance filters. The first selection of configuration 8 gives the channel
// pipe mode 3 (the flow type is chosen before the selection is stored, so the tuning is asked
// about no configuration), which starts the capture filter in streaming mode 7: its arming sends
// the AFE output only. The statistics filter stays bound to the capture filter's statistics
// output, since the resource manager keeps the statistics inline, and gets nothing; statistics
// read back from memory would be algorithm control's per-frame work, which the image does not
// do. In pipe mode 1 the capture filter sends every frame's statistics, but its raw frames then
// go through the engine instead of to the host, and the rig's statistics pipes take frames only
// from their input DMAs.
TEST_F(CaExposure, DISABLED_ExposureAndWhiteBalanceSettleOnTheGreyCard) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(120);  // Two seconds.
  // Exposure: stable from the first model frame K from which T × gain moves by less than 0.5 % a
  // frame for ten frames.
  const auto& truths = wide_feed().truths();
  std::optional<uint64_t> k;
  for (size_t i = 0; i + 10 < truths.size() && !k; ++i) {
    bool steady = true;
    for (size_t j = i; j < i + 10; ++j) {
      const double before = Brightness(truths[j].frame);
      const double after = Brightness(truths[j + 1].frame);
      steady = steady && before > 0 && std::abs(after / before - 1.0) < 0.005;
    }
    if (steady) k = truths[i].frame.frame;
  }
  ASSERT_TRUE(k.has_value()) << "the exposure never settled";
  EXPECT_LE(*k, 60u);

  // White balance: grey world of the frame's own pixels, the pedestal kept.
  size_t judged = 0;
  const std::vector<rig::FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  for (size_t n = 0; n < got.size(); ++n) {
    const rig::FrameHost::Frame& frame = got[n];
    const auto* truth = TruthOf(wide_mode8::kChannel, frame);
    if (truth == nullptr || truth->frame.frame < *k || !frame.raw || judged == 3) continue;
    const std::span<const std::byte> awbBytes = frames().Section(frame, 4);
    ASSERT_GE(awbBytes.size(), sizeof(q6isp::wire::sCIspMetaDataSharedAWB));
    q6isp::wire::sCIspMetaDataSharedAWB awb{};
    std::memcpy(&awb, awbBytes.data(), sizeof awb);
    ASSERT_LT(n, means_.size());
    ASSERT_TRUE(means_[n].has_value()) << "frame " << n;
    const ChannelMeans m = *means_[n];
    const double red = 4096 * (m.g + 17.5) / (m.r + 17.5);
    const double blue = 4096 * (m.g + 17.5) / (m.b + 17.5);
    EXPECT_NEAR(awb.wbGain[0].get(), red, red * 0.005) << "model frame " << truth->frame.frame;
    EXPECT_NEAR(awb.wbGain[2].get(), blue, blue * 0.005) << "model frame " << truth->frame.frame;
    ++judged;
  }
  EXPECT_EQ(judged, 3u);
}

TEST_F(CaExposure, ManualExposureReachesTheSensorThroughItsLatencies) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(6);
  q6isp::wire::sCIspCmdChAEIntegrationGainSet set{};
  set.exposureTime = kExposureUs;
  set.analogGain = kAnalogGain;
  set.ispGain = 256;
  set.digitalGain = 256;
  // Refused while the exposure filter runs.
  EXPECT_NE(Command(q6isp::wire::CISP_CMD_CH_AE_INTEGRATION_GAIN_SET, 0, set).status,
            Status::kDone);
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_AE_STOP, 0).status, Status::kDone);
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_AE_INTEGRATION_GAIN_SET, 0, set).status,
            Status::kDone);
  RunFrames(8);

  // The sensor: from one frame k on both the coarse integration and the analogue code hold, and
  // no frame has one without the other.
  const auto& truths = wide_feed().truths();
  std::optional<uint64_t> k;
  for (const auto& truth : truths) {
    const bool exposure = truth.frame.exposure_lines == kExposureLines;
    const bool gain = truth.frame.analogue_code == kAnalogueCode;
    EXPECT_EQ(exposure, gain) << "model frame " << truth.frame.frame;
    if (exposure && gain && !k) k = truth.frame.frame;
    if (k) {
      EXPECT_TRUE(exposure && gain) << "model frame " << truth.frame.frame;
      EXPECT_EQ(truth.frame.frame_length, wide_mode8::kFrameLength);
    }
  }
  ASSERT_TRUE(k.has_value()) << "the setting never reached the sensor";

  // The host metadata: frame k's section 2 is the first with the exposure and gain.
  bool seen = false;
  for (const auto& frame : frames().frames(wide_mode8::kChannel)) {
    const auto* truth = TruthOf(wide_mode8::kChannel, frame);
    const auto section = ExposureSection(frame);
    if (truth == nullptr || !section) continue;
    const bool carries = section->exposureTime.get() + 11 >= kExposureUs &&
                         section->exposureTime.get() <= kExposureUs + 11 &&
                         section->analogGain.get() == kAnalogGain;
    if (truth->frame.frame < *k) EXPECT_FALSE(carries) << "model frame " << truth->frame.frame;
    if (truth->frame.frame == *k) EXPECT_TRUE(carries);
    seen = seen || truth->frame.frame == *k;
  }
  EXPECT_TRUE(seen) << "model frame " << *k << " never reached the host";
}

}  // namespace
