// H.264 clients through the host's protocol on the encoder's model, judged by ffmpeg: the
// decoded stream must equal the source, and its headers must say what the client asked for.
#include <algorithm>

#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace wire = cendro::wire;
using rig::AvcStream;
using rig::EncoderClient;
using testing::ElementsAreArray;

constexpr uint32_t kClient = 0x41;
constexpr uint32_t kFirmwareDecides = 5;
/// The firmware holds at most five ENCODEs of a client.
constexpr uint32_t kHeld = 4;

class AvcScenario : public rig::Scenario {
 protected:
  void Start(const AvcStream::Settings& settings) {
    image.Boot();
    client.emplace(image.host());
    stream.emplace(image.memory(), settings);
    wire::ConfigCommand config{};
    config.mcpu = 1;
    config.pipe_transcode_overlap = 1;
    config.lrme_overlap = 1;
    client->Config(kClient, wire::kCodecH264, config);
    client->Init(kClient, wire::kCodecH264, stream->VideoParameters());
    client->AwaitCompletions(2);
  }
  uint32_t InitStatus() const { return client->completions().at(1).status; }

  /// Encodes `frames` frames in groups that the firmware can hold; answers the ENCODE statuses.
  std::vector<uint32_t> Encode(uint32_t frames, uint32_t type = kFirmwareDecides) {
    std::vector<uint32_t> statuses;
    for (uint32_t first = 0; first < frames; first += kHeld) {
      const size_t before = client->completions().size();
      std::vector<uint32_t> planes;
      for (uint32_t n = first; n < std::min(frames, first + kHeld); ++n) {
        const std::vector<uint8_t> picture = rig::MovingBox(width(), height(), n);
        source.insert(source.end(), picture.begin(), picture.end());
        planes.push_back(
            client->Encode(kClient, wire::kCodecH264, stream->EncodeRecord(n, picture, type)));
      }
      client->AwaitCompletions(before + planes.size(), 2s);
      for (const uint32_t plane : planes) {
        const uint32_t status = client->For(plane).at(0).status;
        statuses.push_back(status);
        if (status == wire::kDone) stream->Collect(client->AreaOf(plane));
      }
    }
    return statuses;
  }

  void ExpectExactDecode() {
    const std::vector<uint8_t> decoded =
        rig::ffmpeg::Decode(rig::ffmpeg::Codec::kH264, stream->Stream());
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_TRUE(decoded == source) << "the decoded pictures differ from the source";
  }

  std::vector<rig::ffmpeg::Header> SliceHeaders() const {
    std::vector<rig::ffmpeg::Header> slices;
    for (const auto& header :
         rig::ffmpeg::TraceHeaders(rig::ffmpeg::Codec::kH264, stream->Stream()))
      if (header.title == "Slice Header") slices.push_back(header);
    return slices;
  }

  uint32_t width() const { return stream->settings().width; }
  uint32_t height() const { return stream->settings().height; }

  rig::EncoderBoard image{board};
  /// The host's channels exist once the image has booted.
  std::optional<EncoderClient> client;
  std::optional<AvcStream> stream;
  std::vector<uint8_t> source;
};

TEST_F(AvcScenario, FixedQpByTypeDecodesExactlyWithAnIdrEveryPeriod) {
  Start({.rate_control_flag = 2, .qp = {22, 27, 31}, .idr_period = 30});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(40);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 40);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 40u);
  for (size_t n = 0; n < slices.size(); ++n) {
    const auto& fields = slices[n].fields;
    const bool idr = n % 30 == 0;
    EXPECT_EQ(fields.at("nal_unit_type"), idr ? 5 : 1) << "frame " << n;
    EXPECT_EQ(fields.at("slice_qp_delta") + 26, idr ? 22 : 27) << "frame " << n;
    EXPECT_EQ(fields.at("frame_num"), static_cast<int64_t>((n % 30) % 16)) << "frame " << n;
  }
}

TEST_F(AvcScenario, HostChosenReferencesWithoutRateControlDecodeExactly) {
  Start({.rate_control_flag = 0, .qp = {20, 30, 30}, .idr_period = 15});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(20);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 20);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 20u);
  EXPECT_EQ(slices[15].fields.at("nal_unit_type"), 5);
  EXPECT_EQ(slices[16].fields.at("slice_qp_delta"), 4);
}

TEST_F(AvcScenario, HeaderBufferTooSmallFailsInitAndLaterFramesAreRefused) {
  Start({.header_buffer_size = 8});
  EXPECT_EQ(InitStatus(), wire::kHeaderBufferTooSmall);
  const std::vector<uint32_t> statuses = Encode(2);
  EXPECT_THAT(statuses, ElementsAreArray({wire::kInvalidParameters, wire::kInvalidParameters}));
}

}  // namespace
