// The core line's exposure pipeline on the real image: a manual exposure set while streaming
// reaches the wide IMX343A through its latencies (coarse integration one frame late, analogue
// gain in the frame it is written), judged from the sensor model's truth and the frames' host
// metadata. Disabled until the real image streams the core line.
#include <cstring>
#include <optional>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/host_metadata.h"

namespace {

using namespace core_test;
using q6isp::wire::Status;

/// The manual setting of the scenario: 10,000 µs at 2.0 (analogue 512), ISP and digital 1.0.
constexpr uint32_t kExposureUs = 10'000;
constexpr uint16_t kAnalogGain = 512;
/// 801.6 ticks a µs: 8,016,000 ticks, whole lines of 2,216 (under the 0x3FFFC limit).
constexpr uint32_t kExposureLines = 8'016'000 / wide_mode8::kLineLength;
/// 65,536 / (256 - 128) = 512.
constexpr uint32_t kAnalogueCode = 128;
static_assert(kExposureLines == 3617);

class CaExposure : public CoreScenario {
 protected:
  /// Section 2 of a frame's host metadata, when the frame carries one with that section.
  std::optional<q6isp::wire::sCIspMetaDataSharedAE> ExposureSection(
      const rig::FrameHost::Frame& frame) {
    if (!frame.metadata) return std::nullopt;
    const std::span<const std::byte> bytes =
        frames().Bytes(wide_mode8::kChannel, Kind::kMetadata, *frame.metadata);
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

TEST_F(CaExposure, DISABLED_ManualExposureReachesTheSensorThroughItsLatencies) {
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
