// The fixture of a scenario with one encoder client of either codec: the image booted, the client
// configured and initialised with its stream's video parameters, its frames fed by the encode
// loop, and ffmpeg's decode and headers of the stream that the host put together.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cendro2/wire/commands.h"
#include "rig/hosts/cendro2/encode_loop.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace rig {

template <typename Stream>
class EncoderScenario : public Scenario {
 protected:
  EncoderScenario(uint32_t client_id, uint32_t codec, ffmpeg::Codec decoder,
                  std::string_view slice_title)
      : client_id_(client_id), codec_(codec), decoder_(decoder), slice_title_(slice_title) {}

  void Start(const typename Stream::Settings& settings) {
    image.Boot();
    client.emplace(image.host());
    stream.emplace(image.memory(), settings);
    client->Config(client_id_, codec_, config);
    client->Init(client_id_, codec_, stream->VideoParameters());
    client->AwaitCompletions(2);
  }
  uint32_t InitStatus() const { return client->completions().at(1).status; }

  /// The loop over this client's frames, whose records `record` makes.
  EncodeLoop Loop(
      std::function<std::vector<std::byte>(uint32_t, std::span<const uint8_t>)> record) {
    return {.client = *client,
            .client_id = client_id_,
            .codec = codec_,
            .width = width(),
            .height = height(),
            .record = std::move(record),
            .collect = [this](uint32_t header) { stream->Collect(header); },
            .source = source};
  }

  void ExpectExactDecode() {
    const std::vector<uint8_t> decoded = ffmpeg::Decode(decoder_, stream->Stream());
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_TRUE(decoded == source) << "the decoded pictures differ from the source";
  }

  /// The same, with each row decoded from where its slice header's entry point puts it.
  void ExpectExactDecodeAtEntryPoints() {
    const std::vector<uint8_t> decoded = ffmpeg::DecodeAtEntryPoints(decoder_, stream->Stream());
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_TRUE(decoded == source) << "the pictures decoded at the entry points differ";
  }

  /// The stream decodes to the source less the frames `coded` leaves out (display order).
  void ExpectExactDecodeOf(const std::function<bool(uint32_t)>& coded) {
    const size_t frame = stream->frame_size();
    std::vector<uint8_t> expected;
    for (uint32_t n = 0; n < source.size() / frame; ++n) {
      if (coded(n))
        expected.insert(expected.end(), source.begin() + n * frame,
                        source.begin() + (n + 1) * frame);
    }
    EXPECT_TRUE(ffmpeg::Decode(decoder_, stream->Stream()) == expected)
        << "the decoded pictures differ from the source";
  }

  std::vector<ffmpeg::Header> SliceHeaders() const {
    std::vector<ffmpeg::Header> slices;
    for (const auto& header : ffmpeg::TraceHeaders(decoder_, stream->Stream()))
      if (header.title == slice_title_) slices.push_back(header);
    return slices;
  }

  uint32_t width() const { return stream->settings().width; }
  uint32_t height() const { return stream->settings().height; }

  /// What CONFIG sends; a test may change it before Start.
  cendro::wire::ConfigCommand config{.mcpu = 1, .pipe_transcode_overlap = 1, .lrme_overlap = 1};
  EncoderBoard image{board};
  /// The host's channels exist once the image has booted.
  std::optional<EncoderClient> client;
  std::optional<Stream> stream;
  std::vector<uint8_t> source;

 private:
  const uint32_t client_id_;
  const uint32_t codec_;
  const ffmpeg::Codec decoder_;
  const std::string_view slice_title_;
};

}  // namespace rig
