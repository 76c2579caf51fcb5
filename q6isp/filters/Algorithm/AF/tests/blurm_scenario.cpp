// The blur-metric filter on the focus test image: a checkerboard blurred by ffmpeg and scaled by it
// into the pyramid's levels, measured by the filter and by the rig's reference, which must agree
// bit for bit; the host files of a frame; the property commands, also while a frame is in work.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/blurm_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "q6isp/filters/Algorithm/BlurM/tests/reference/blur_reference.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/blur_metric.h"
#include "rig/hosts/camera/remote_requests.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace {

using namespace focus_test::blurm;
using q6isp::wire::ISP_PROPERTY_BLURM_LOG;
using q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE;
using q6isp::wire::ISP_PROPERTY_BLURM_WRITE;

constexpr uint32_t kWidth = 4032;
constexpr uint32_t kHeight = 3024;
constexpr uint16_t kLux = 120;
constexpr uint16_t kLens = 87;
constexpr uint32_t kEnableBackChannel = 1;
constexpr uint32_t kEnableBlurMetric = 1u << 18;

/// The levels of the scene's pyramid: a grey checkerboard of 8-pixel squares, blurred with the
/// Gaussian `sigma` and area-scaled, all by ffmpeg.
std::array<std::vector<uint8_t>, kLevels> Pyramid(double sigma, uint32_t square = 8) {
  std::vector<uint8_t> image(size_t{kWidth} * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x)
      image[y * kWidth + x] = ((x / square + y / square) % 2) ? 220 : 30;
  }
  if (sigma > 0) {
    image = rig::ffmpeg::FilterGray(image, kWidth, kHeight, "gblur=sigma=" + std::to_string(sigma),
                                    kWidth, kHeight);
  }
  std::array<std::vector<uint8_t>, kLevels> levels;
  for (size_t l = 0; l < kLevels; ++l) {
    const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
    levels[l] = rig::ffmpeg::FilterGray(
        image, kWidth, kHeight,
        "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=area", w, h);
  }
  return levels;
}

struct Metrics {
  double sharpnessL1 = 0;
  double blurExtent = 0;
};

class BlurMetricScenario : public focus_test::FocusScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_NE(Step("mkfocus", 1) >> focus_test::made::kBlurM0 & 1, 0u);
    Step("bmrpc", kEnableBackChannel);
    ASSERT_EQ(Step("bmsetup", 0), 0u);
    ASSERT_EQ(Step("bmpyr", kWidth, kHeight), 0u);
    Step("bmmeta", Scene(kLux, kLens, 0, 0), Flags(1, 0, 0), 0);
    for (uint16_t i = 0; i < 16; ++i) {
      Step("bmwin", i,
           Window(static_cast<uint16_t>(375 + 62 * (i % 4)),
                  static_cast<uint16_t>(375 + 62 * (i / 4)), 62, 62));
    }
  }

  /// The host measures a remote request with the rig's reference, on the filter's own context.
  void ServeWithReference() {
    camera.back_channel().remote().BlurMetricReferenceSet(
        [](std::span<std::byte> context,
           std::span<const rig::camera::RemoteRequests::Buffer> levels) {
          std::array<const uint8_t*, kLevels> planes{};
          for (size_t l = 0; l < kLevels && l < levels.size(); ++l) {
            planes[l] = reinterpret_cast<const uint8_t*>(levels[l].bytes.data());
          }
          blurm_reference::Measure(context, planes);
        });
  }
  void AnswerRemote(uint32_t status, std::chrono::milliseconds delay = {}) {
    camera.back_channel().remote().Answer(q6isp::wire::kRPCBlurMetric, status, delay);
  }
  size_t RemoteRequests() {
    return camera.back_channel().RecordsOf(q6isp::wire::CISP_CMD_BACK_CHANNEL_RPC).size();
  }

  /// Puts the levels into every pyramid buffer, at the level's stride.
  void Load(const std::array<std::vector<uint8_t>, kLevels>& levels) {
    for (size_t buffer = 0; buffer < kPyramids; ++buffer) {
      for (size_t l = 0; l < kLevels; ++l) {
        const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
        const auto address = static_cast<uint32_t>(Step("bmplane", l, buffer));
        ASSERT_NE(address, 0u);
        const std::span<std::byte> plane = camera.memory().Bytes(address, size_t{StrideOf(w)} * h);
        for (uint32_t y = 0; y < h; ++y) {
          std::memcpy(plane.data() + size_t{y} * StrideOf(w), levels[l].data() + size_t{y} * w, w);
        }
      }
    }
  }

  /// Posts frame `n` and takes its result; empty when none came.
  std::vector<std::byte> Measure(uint32_t n) {
    EXPECT_EQ(Step("bmpost", n), 0u);
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (const auto address = static_cast<uint32_t>(Step("bmout"))) {
        const auto bytes = camera.memory().Bytes(address, kOutputBytes);
        return {bytes.begin(), bytes.end()};
      }
    }
    return {};
  }

  /// The reference's output for frame `n` of the levels, on a context of its own.
  std::vector<std::byte> Reference(uint32_t n,
                                   const std::array<std::vector<uint8_t>, kLevels>& levels) {
    blurm_reference::Header header{.channel = 0,
                                   .frameNumber = n,
                                   .pos = kLens,
                                   .lux = kLux,
                                   .isDefault = 1,
                                   .imageWidth = kWidth,
                                   .imageHeight = kHeight};
    for (int i = 0; i < 16; ++i) {
      header.sx[i] = static_cast<uint16_t>(375 + 62 * (i % 4));
      header.sy[i] = static_cast<uint16_t>(375 + 62 * (i / 4));
      header.w[i] = header.h[i] = 62;
    }
    std::array<std::vector<uint8_t>, kLevels> strided;
    std::array<const uint8_t*, kLevels> planes{};
    for (size_t l = 0; l < kLevels; ++l) {
      const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
      strided[l].assign(size_t{StrideOf(w)} * h, 0);
      for (uint32_t y = 0; y < h; ++y) {
        std::memcpy(strided[l].data() + size_t{y} * StrideOf(w), levels[l].data() + size_t{y} * w,
                    w);
      }
      header.width[l] = w;
      header.height[l] = h;
      header.stride[l] = StrideOf(w);
      header.size[l] = static_cast<uint32_t>(strided[l].size());
      planes[l] = strided[l].data();
    }
    blurm_reference::WriteHeader(context_, header);
    blurm_reference::Prepare(context_);
    blurm_reference::Measure(context_, planes);
    const auto output = blurm_reference::Output(context_);
    return {output.begin(), output.end()};
  }

  /// The means over the centre object's 15 tiles.
  static Metrics MetricsOf(const std::vector<std::byte>& output) {
    Metrics metrics;
    for (size_t t = 0; t < 15; ++t) {
      float l1, extent;
      std::memcpy(&l1, output.data() + 64 * t, sizeof l1);
      std::memcpy(&extent, output.data() + 64 * t + 48, sizeof extent);
      metrics.sharpnessL1 += l1 / 15.0;
      metrics.blurExtent += extent / 15.0;
    }
    return metrics;
  }

  std::vector<std::byte> context_ = std::vector<std::byte>(blurm_reference::kContextSize);
};

/// The 8-pixel squares become a uniform 1-pixel texture on level 2, where no edge rises
/// above the tile's mean: every sharpness is 0 there. Squares of 20 pixels keep edges apart.
TEST_F(BlurMetricScenario, LocalMeasurementMatchesTheReferenceAndFallsWithBlur) {
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 0, 1), 0u);
  uint32_t n = 1;
  for (uint32_t square : {8u, 20u}) {
    std::vector<Metrics> runs;
    for (double sigma : {0.0, 1.0, 2.0, 4.0}) {
      const auto levels = Pyramid(sigma, square);
      Load(levels);
      const std::vector<std::byte> output = Measure(n);
      ASSERT_EQ(output.size(), kOutputBytes) << "sigma " << sigma;
      const std::vector<std::byte> expected = Reference(n, levels);
      for (size_t i = 0; i < kOutputBytes; ++i) {
        ASSERT_EQ(output[i], expected[i]) << square << " px, sigma " << sigma << ", byte " << i;
      }
      runs.push_back(MetricsOf(output));
      ++n;
    }
    if (square == 8) {
      for (const Metrics& run : runs) EXPECT_EQ(run.sharpnessL1, 0.0);
      continue;
    }
    for (size_t i = 1; i < runs.size(); ++i) {
      EXPECT_LT(runs[i].sharpnessL1, runs[i - 1].sharpnessL1) << i;
      EXPECT_GT(runs[i].blurExtent, runs[i - 1].blurExtent) << i;
    }
  }
}

TEST_F(BlurMetricScenario, AFrameToWriteLeavesItsPlanesAndContextInHostFiles) {
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 0, 1), 0u);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_WRITE, 2, 1), 0u);
  const auto levels = Pyramid(1.0, 20);
  Load(levels);
  const std::vector<std::byte> output = Measure(7);
  ASSERT_EQ(output.size(), kOutputBytes);
  const auto& files = camera.back_channel().files();
  for (size_t l = 0; l < kLevels; ++l) {
    const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
    const std::string name = "CH0-00000007-pos87.4032x3024." + std::to_string(l) + "." +
                             std::to_string(w) + "x" + std::to_string(h) + "-" +
                             std::to_string(StrideOf(w)) + ".pyr";
    const auto file = files.find(name);
    ASSERT_NE(file, files.end()) << name;
    ASSERT_EQ(file->second.size(), size_t{StrideOf(w)} * h) << name;
    EXPECT_EQ(std::memcmp(file->second.data() + StrideOf(w), levels[l].data() + w, w), 0) << name;
  }
  const auto context = files.find("CH0-00000007-pos87.ctx");
  ASSERT_NE(context, files.end());
  ASSERT_EQ(context->second.size(), blurm_reference::kContextSize);
  const std::vector<std::byte> expected = Reference(7, levels);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         context->second.begin() + blurm_reference::kOutputOffset));
  EXPECT_NE(log().find("BlurM: CH0 wrote CH0-00000007-pos87.ctx (591796 bytes, status = OK)\n"),
            std::string::npos);
  EXPECT_NE(log().find("BlurM: CH0 finished writing #00000007 (1 to go)\n"), std::string::npos);
  ASSERT_EQ(Measure(8).size(), kOutputBytes);
  EXPECT_NE(log().find("BlurM: CH0 finished writing #00000008 (done)\n"), std::string::npos);
  EXPECT_NE(files.find("CH0-00000008-pos87.ctx"), files.end());
  // Later frames write nothing.
  const size_t written = files.size();
  ASSERT_EQ(Measure(9).size(), kOutputBytes);
  EXPECT_EQ(camera.back_channel().files().size(), written);
}

TEST_F(BlurMetricScenario, PropertiesAndTheRemoteModeWithoutTheHostsConsent) {
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE), 2u) << "the image flow sets 2";
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 3, 1), 0u);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE), 2u);
  EXPECT_NE(
      log().find("BlurM: invalid RPC mode (3), property ISP_PROPERTY_BLURM_RPC_MODE not set\n"),
      std::string::npos);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_LOG, 0x10, 1), 0u);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_LOG), 0x10u);
  EXPECT_NE(log().find("BlurM: get ISP_PROPERTY_BLURM_LOG = 0x00000010\n"), std::string::npos);
  // Mode 2 without the host's bit 18: measured here, and the same as the reference.
  const auto levels = Pyramid(2.0, 20);
  Load(levels);
  const std::vector<std::byte> output = Measure(3);
  ASSERT_EQ(output.size(), kOutputBytes);
  EXPECT_EQ(output, Reference(3, levels));
  EXPECT_TRUE(camera.back_channel().RecordsOf(q6isp::wire::CISP_CMD_BACK_CHANNEL_RPC).empty());
  // Every debug print on: the same result, and the prints of each stage.
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_LOG, 1, 1), 0u);
  EXPECT_EQ(Measure(4), Reference(4, levels));
  for (const char* line :
       {"BlurM: hlwt2\n", "BlurM: calcEmap\n", "BlurM: x_mad_sigma = ", "BlurM: sft_thr = ",
        "BlurM: xmax = [\n", "BlurM: Nedge      = ", "BlurM: AFTile_TileNumX = 5\n",
        "BlurM: Output[OBJ=DEFAULT]:\n", "BlurM: sizeof(pTask->pContext->buffers)=581640\n"}) {
    EXPECT_NE(log().find(line), std::string::npos) << line;
  }
}

/// A property read queued behind a frame that the host measures answers once the frame is done,
/// with the value, in the reader's own record.
TEST_F(BlurMetricScenario, APropertyReadDuringARemoteFrameAnswersItsValue) {
  Step("bmrpc", kEnableBackChannel | kEnableBlurMetric);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 2, 1), 0u);
  ServeWithReference();
  AnswerRemote(0, std::chrono::milliseconds(40));
  Load(Pyramid(0.0));
  EXPECT_EQ(Step("bmpost", 5), 0u);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE), 2u);
  const auto requests = camera.back_channel().RecordsOf(q6isp::wire::CISP_CMD_BACK_CHANNEL_RPC);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_GE(board.now() - requests[0]->arrival, std::chrono::milliseconds(40))
      << "the read waited for the frame";
}

/// Commands beyond the queue's eight, while a frame is in work, are dropped with an error naming
/// them; those queued run in order once the frame is done.
TEST_F(BlurMetricScenario, ACommandBeyondAFullQueueIsDroppedWithAnError) {
  Step("bmrpc", kEnableBackChannel | kEnableBlurMetric);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 2, 1), 0u);
  ServeWithReference();
  AnswerRemote(0, std::chrono::milliseconds(40));
  Load(Pyramid(0.0));
  EXPECT_EQ(Step("bmpost", 6), 0u);
  ASSERT_EQ(Step("bmburst", 9, 0x100), 9u);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_LOG), kNoValue) << "a read on the full queue fails";
  EXPECT_NE(log().find("command queue full: property write of 0x00006702 dropped\n"),
            std::string::npos);
  EXPECT_NE(log().find("command queue full: property read of 0x00006702 dropped\n"),
            std::string::npos);
  board.RunFor(std::chrono::milliseconds(60));
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_LOG), 0x107u) << "the eighth is the last to run";
}

/// Both remote modes: the host measures the context the filter prepared, and the result is the
/// one a local run gives. A host that answers 1 leaves the frame without a result; the next frame
/// recovers.
TEST_F(BlurMetricScenario, RemoteModesGiveTheLocalResult) {
  Step("bmrpc", kEnableBackChannel | kEnableBlurMetric);
  ServeWithReference();
  const auto levels = Pyramid(1.0, 20);
  Load(levels);
  uint32_t n = 20;
  for (uint32_t mode : {1u, 2u}) {
    EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, mode, 1), 0u);
    const size_t before = RemoteRequests();
    EXPECT_EQ(Measure(n), Reference(n, levels)) << "mode " << mode;
    EXPECT_EQ(RemoteRequests(), before + 1) << "mode " << mode;
    ++n;
    AnswerRemote(1);
    EXPECT_TRUE(Measure(n++).empty()) << "mode " << mode;
    AnswerRemote(0);
    EXPECT_EQ(Measure(n), Reference(n, levels)) << "mode " << mode;
    ++n;
  }
  const auto request =
      camera.back_channel().RecordsOf(q6isp::wire::CISP_CMD_BACK_CHANNEL_RPC).back();
  const auto rpc = base::Load<q6isp::wire::sBackChannelRPC>(request->bytes);
  ASSERT_TRUE(rpc.has_value());
  EXPECT_EQ(rpc->sub_command, q6isp::wire::kRPCBlurMetric);
  ASSERT_EQ(rpc->entry_count, 4u);
  EXPECT_EQ(rpc->entries[0].size, blurm_reference::kContextSize);
  EXPECT_EQ(rpc->entries[0].attributes, 0u);
  for (size_t l = 0; l < kLevels; ++l) EXPECT_EQ(rpc->entries[1 + l].attributes, 1u);
}

/// A host that is tearing the camera down answers 6: the filter drops the frame and goes back to
/// standby, where it releases frames without measuring them until it is started again.
TEST_F(BlurMetricScenario, TearDownAnswerReturnsTheFilterToStandby) {
  Step("bmrpc", kEnableBackChannel | kEnableBlurMetric);
  ServeWithReference();
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 2, 1), 0u);
  const auto levels = Pyramid(1.0, 20);
  Load(levels);
  AnswerRemote(6);
  EXPECT_TRUE(Measure(30).empty());
  AnswerRemote(0);
  const size_t before = RemoteRequests();
  EXPECT_TRUE(Measure(31).empty());
  EXPECT_EQ(RemoteRequests(), before) << "released without a request";
  EXPECT_EQ(Step("bmrestart"), 0u);
  EXPECT_EQ(Measure(32), Reference(32, levels));
}

/// Frames that arrive while one is measured on the host are released at once, without a result.
TEST_F(BlurMetricScenario, FramesArrivingDuringAFrameAreReleased) {
  Step("bmrpc", kEnableBackChannel | kEnableBlurMetric);
  ServeWithReference();
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 2, 1), 0u);
  const auto levels = Pyramid(1.0, 20);
  Load(levels);
  AnswerRemote(0, std::chrono::milliseconds(40));
  EXPECT_EQ(Step("bmpost", 40), 0u);
  board.RunFor(std::chrono::milliseconds(5));
  EXPECT_EQ(Step("bmpost", 41), 0u);
  board.RunFor(std::chrono::milliseconds(5));
  EXPECT_EQ(Step("bmpost", 42), 0u);
  board.RunFor(std::chrono::milliseconds(60));
  EXPECT_EQ(RemoteRequests(), 1u) << "only the first frame was measured";
  std::vector<std::byte> first;
  if (const auto address = static_cast<uint32_t>(Step("bmout"))) {
    const auto bytes = camera.memory().Bytes(address, kOutputBytes);
    first.assign(bytes.begin(), bytes.end());
  }
  EXPECT_EQ(first, Reference(40, levels));
  EXPECT_EQ(Step("bmout"), 0u) << "no result for the frames in between";
  EXPECT_NE(Step("bmplane", 0, 2), 0u) << "every pyramid buffer is back";
}

// The focus filter holds all three results: the next frame is still measured (its context file
// holds the result) but nothing is sent; once the results come back the next frame gives its own.
TEST_F(BlurMetricScenario, AFrameWithEveryResultHeldIsMeasuredAndSendsNothing) {
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 0, 1), 0u);
  const auto levels = Pyramid(1.0, 20);
  Load(levels);
  const auto post = [this](uint32_t n) {
    EXPECT_EQ(Step("bmpost", n), 0u) << n;
    board.RunFor(std::chrono::milliseconds(100));
  };
  for (uint32_t n = 1; n <= 3; ++n) post(n);
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_WRITE, 1, 1), 0u);
  post(4);
  const std::vector<std::byte> expected = Reference(4, levels);
  const auto& files = camera.back_channel().files();
  const auto context = files.find("CH0-00000004-pos87.ctx");
  ASSERT_NE(context, files.end()) << "frame 4 was measured";
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         context->second.begin() + blurm_reference::kOutputOffset));
  for (uint32_t n = 1; n <= 3; ++n) EXPECT_NE(Step("bmout"), 0u) << "result " << n;
  EXPECT_EQ(Step("bmout"), 0u) << "none for frame 4";
  EXPECT_EQ(Measure(5), Reference(5, levels));
}

}  // namespace
