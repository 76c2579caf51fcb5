// What the encoder image itself spends on a P frame at 1080p, H.264 or HEVC, with rate control on
// and the coders' rows joined by DMA: for one client, and for many at once, whose cost a frame
// must be the same; and on the IDR frame that opens a stream. The instruction counts are the
// image's alone (the model and the host are not in them); the allocations are the calls the image
// makes to its heap's allocator meanwhile.
#include <memory>
#include <variant>

#include <benchmark/benchmark.h>

#include "cendro2/wire/common_params.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/hevc_stream.h"
#include "rig/hosts/cendro2/test_picture.h"

namespace {

using namespace std::chrono_literals;
namespace wire = cendro::wire;

constexpr const char* kImage = "cendro2";
constexpr const char* kAllocator = "allocateBlock";

/// A picture size, and the bytes that a frame of it may take: an intra frame is coded raw by the
/// model, 1.5 bytes a sample and a little.
struct Size {
  uint32_t width, height;
  uint32_t coded_height() const { return (height + 15) / 16 * 16; }
  uint32_t coded_bytes() const { return width * coded_height() * 3 / 2 + 64 * 1024; }
};
constexpr Size k1080p{1920, 1080}, k720p{1280, 720};
constexpr uint32_t kFirstId = 0x70;
/// Frames each client codes before a measured P frame: the IDR and the first P frames.
constexpr uint32_t kWarmFrames = 3;

class Bench {
 public:
  /// The clients have coded `warm_frames` frames when the measured one comes.
  Bench(uint32_t codec, unsigned clients, Size size, uint32_t warm_frames)
      : codec_(codec), size_(size) {
    image_.Boot();
    client_.emplace(image_.host());
    for (unsigned i = 0; i < clients; ++i) Join(kFirstId + i, i == 0);
    // The H.264 host takes whole macroblock rows and crops them in the parameter set.
    const uint32_t height = codec == wire::kCodecH264 ? size.coded_height() : size.height;
    pictures_ = {rig::MovingBox(size.width, height, 0), rig::MovingBox(size.width, height, 1)};
    for (uint32_t n = 0; n < warm_frames; ++n) Round();
  }

  /// One frame of every client, from their ENCODEs to the last completion.
  void Round() {
    const size_t expected = client_->completions().size() + streams_.size();
    for (size_t i = 0; i < streams_.size(); ++i) {
      const std::vector<uint8_t>& picture = pictures_[frame_ % 2];
      std::vector<std::byte> record =
          codec_ == wire::kCodecH264
              ? std::get<AvcPtr>(streams_[i])->EncodeRecord(frame_, picture, kFirmwareDecides)
              : std::get<HevcPtr>(streams_[i])->EncodeRecord(frame_, picture);
      client_->Encode(kFirstId + static_cast<uint32_t>(i), codec_, std::move(record));
    }
    ++frame_;
    board_.RunUntil([&] { return client_->completions().size() >= expected; }, 10s,
                    "the frames' completions");
    for (size_t i = client_->completions().size() - streams_.size(); i < expected; ++i)
      if (client_->completions()[i].status != wire::kDone) rig::Fail("a frame failed");
  }

  unsigned clients() const { return static_cast<unsigned>(streams_.size()); }

 private:
  using AvcPtr = std::unique_ptr<rig::AvcStream>;
  using HevcPtr = std::unique_ptr<rig::HevcStream>;
  static constexpr uint32_t kFirmwareDecides = 5;

  void Join(uint32_t id, bool first) {
    std::vector<std::byte> parameters;
    if (codec_ == wire::kCodecH264) {
      auto stream = std::make_unique<rig::AvcStream>(
          memory_, rig::AvcStream::Settings{.width = size_.width,
                                            .height = size_.height,
                                            .level_idc = 40,
                                            .rate_control_flag = cendro::CENDRO_RC_ON,
                                            .coded_buffer_size = size_.coded_bytes()});
      parameters = stream->VideoParameters();
      streams_.emplace_back(std::move(stream));
    } else {
      auto stream = std::make_unique<rig::HevcStream>(
          memory_, rig::HevcStream::Settings{.width = size_.width,
                                             .height = size_.height,
                                             .rate_control_flag = cendro::CENDRO_RC_ON,
                                             .bit_rate = 8'000'000,
                                             .stitching_task = false,
                                             .coded_buffer_size = size_.coded_bytes()});
      parameters = stream->VideoParameters();
      streams_.emplace_back(std::move(stream));
    }
    const size_t before = client_->completions().size();
    if (first) {
      wire::ConfigCommand config{};
      config.mcpu = 1;
      config.pipe_transcode_overlap = 1;
      config.lrme_overlap = 1;
      client_->Config(id, codec_, config);
    } else {
      client_->Send(wire::CCENDRO_CMD_START, id, codec_);
    }
    client_->Init(id, codec_, parameters);
    board_.RunUntil([&] { return client_->completions().size() >= before + 2; }, 1s,
                    "the client's INIT");
    if (client_->completions().back().status != wire::kDone)
      rig::Fail("an INIT was refused: %#x", client_->completions().back().status);
  }

  /// Twelve 1080p clients need more than the usual host memory: the whole of the image's window.
  static constexpr uint32_t kHostBytes = 704 * base::kMiB;

  uint32_t codec_;
  Size size_;
  rig::Board board_;
  std::span<std::byte> host_ram_ =
      board_.bus().AddRam("host memory", rig::MarloBoard::kHostMemoryBase, kHostBytes);
  rig::HostMemory memory_{board_, rig::MarloBoard::kHostMemoryBase, kHostBytes};
  rig::EncoderBoard image_{board_, kImage, &memory_};
  std::optional<rig::EncoderClient> client_;
  std::vector<std::variant<AvcPtr, HevcPtr>> streams_;
  std::vector<std::vector<uint8_t>> pictures_;
  uint32_t frame_ = 0;
};

/// Arguments: the codec, the number of clients, the picture height (1080 or 720), and 1 to measure
/// the first frame, an IDR, in place of a P frame.
void Frame(benchmark::State& state, const char* name) {
  const bool idr = state.range(3) != 0;
  Bench bench(static_cast<uint32_t>(state.range(0)), static_cast<unsigned>(state.range(1)),
              state.range(2) == 720 ? k720p : k1080p, idr ? 0 : kWarmFrames);
  for (auto _ : state) {
    const rig::ImageCost cost = rig::MeasureImage(name, kImage, kAllocator, [&] { bench.Round(); });
    state.counters["instructions_per_frame"] =
        static_cast<double>(cost.instructions) / bench.clients();
    state.counters["allocations_per_frame"] = static_cast<double>(cost.calls) / bench.clients();
  }
}

// Twelve HEVC clients at 1080p need more host memory than the image's window holds (some 80 MB
// each): eight show the same, and twelve at 720p against one at 720p.
BENCHMARK_CAPTURE(Frame, h264, "Frame/h264/0/1/1080/0")->Args({0, 1, 1080, 0})->Iterations(1);
BENCHMARK_CAPTURE(Frame, h264, "Frame/h264/0/12/1080/0")->Args({0, 12, 1080, 0})->Iterations(1);
BENCHMARK_CAPTURE(Frame, h264, "Frame/h264/0/1/1080/1")->Args({0, 1, 1080, 1})->Iterations(1);
BENCHMARK_CAPTURE(Frame, hevc, "Frame/hevc/1/1/1080/0")->Args({1, 1, 1080, 0})->Iterations(1);
BENCHMARK_CAPTURE(Frame, hevc, "Frame/hevc/1/8/1080/0")->Args({1, 8, 1080, 0})->Iterations(1);
BENCHMARK_CAPTURE(Frame, hevc, "Frame/hevc/1/1/1080/1")->Args({1, 1, 1080, 1})->Iterations(1);
BENCHMARK_CAPTURE(Frame, hevc, "Frame/hevc/1/1/720/0")->Args({1, 1, 720, 0})->Iterations(1);
BENCHMARK_CAPTURE(Frame, hevc, "Frame/hevc/1/12/720/0")->Args({1, 12, 720, 0})->Iterations(1);

}  // namespace
