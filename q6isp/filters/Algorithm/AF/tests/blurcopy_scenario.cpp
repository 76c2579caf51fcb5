// The focus filter's copy of the blur metric's output, in the image flow's binding: whether the
// host measures the frame and is waited for (mode 1) or answers later (mode 2), the copy that the
// focus filter's next frame uses is byte for byte the output of the same frame measured locally.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/blurm_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"
#include "q6isp/filters/Algorithm/BlurM/tests/reference/blur_reference.h"
#include "q6isp/wire/blur_metric.h"
#include "rig/hosts/camera/remote_requests.h"

namespace {

using namespace focus_test::blurm;
using q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE;

constexpr uint32_t kWidth = 4032, kHeight = 3024;
constexpr uint32_t kEnableBackChannelAndBlurMetric = 1 | 1u << 18;
constexpr uint32_t kFrameNumber = 5;

class BlurMetricToFocus : public focus_test::LoopScenario {
 protected:
  void SetUpBlurMetric() {
    Start(142);
    rig.Step("bmrpc", kEnableBackChannelAndBlurMetric);
    ASSERT_EQ(rig.Step("bmsetup", 0), 0u);
    ASSERT_EQ(rig.Step("bmpyr", kWidth, kHeight), 0u);
    rig.Step("bmmeta", Scene(120, 87, 0, 0), Flags(1, 0, 0), 0);
    for (uint16_t i = 0; i < 16; ++i) {
      rig.Step("bmwin", i,
               Window(static_cast<uint16_t>(375 + 62 * (i % 4)),
                      static_cast<uint16_t>(375 + 62 * (i / 4)), 62, 62));
    }
    LoadSquares();
  }

  /// Squares of 20 pixels on level 0, halved on each level below, in every pyramid buffer.
  void LoadSquares() {
    for (size_t buffer = 0; buffer < kPyramids; ++buffer) {
      for (size_t l = 0; l < kLevels; ++l) {
        const uint32_t w = LevelSide(kWidth, l), h = LevelSide(kHeight, l);
        const uint32_t square = 20u >> l;
        const auto address = static_cast<uint32_t>(rig.Step("bmplane", l, buffer));
        ASSERT_NE(address, 0u);
        const auto plane = rig.camera.memory().Bytes(address, size_t{StrideOf(w)} * h);
        for (uint32_t y = 0; y < h; ++y) {
          for (uint32_t x = 0; x < w; ++x) {
            plane[size_t{y} * StrideOf(w) + x] =
                std::byte{static_cast<uint8_t>((x / square + y / square) % 2 ? 200 : 40)};
          }
        }
      }
    }
  }

  /// The host measures a remote request with the rig's reference, on the filter's own context.
  void ServeWithReference() {
    rig.camera.back_channel().remote().BlurMetricReferenceSet(
        [](std::span<std::byte> context,
           std::span<const rig::camera::RemoteRequests::Buffer> levels) {
          std::array<const uint8_t*, kLevels> planes{};
          for (size_t l = 0; l < kLevels && l < levels.size(); ++l) {
            planes[l] = reinterpret_cast<const uint8_t*>(levels[l].bytes.data());
          }
          blurm_reference::Measure(context, planes);
        });
  }

  std::vector<std::byte> Bytes(uint64_t address) {
    const auto bytes = rig.camera.memory().Bytes(static_cast<uint32_t>(address), kOutputBytes);
    return {bytes.begin(), bytes.end()};
  }

  /// The local output of the frame, as the blur-metric filter posts it.
  std::vector<std::byte> Local() {
    EXPECT_EQ(rig.Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 0, 1), 0u);
    EXPECT_EQ(rig.Step("bmpost", kFrameNumber), 0u);
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (const uint64_t address = rig.Step("bmout")) return Bytes(address);
      board.RunFor(std::chrono::milliseconds(5));
    }
    return {};
  }
};

TEST_F(BlurMetricToFocus, TheFocusFiltersCopyIsTheLocalOutputInBothRemoteModes) {
  SetUpBlurMetric();
  const std::vector<std::byte> local = Local();
  ASSERT_EQ(local.size(), kOutputBytes);
  ASSERT_NE(std::count(local.begin(), local.end(), std::byte{0}), std::ptrdiff_t{kOutputBytes})
      << "the squares give the frame a measure";

  ASSERT_EQ(rig.Step("afblurin", 0), 0u);
  ServeWithReference();
  for (const uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(rig.Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, mode, 1), 0u);
    ASSERT_EQ(rig.Step("bmpost", kFrameNumber), 0u);
    board.RunFor(kFrame);
    Frame();
    const uint64_t copy = rig.Step("afblurcp", 0);
    ASSERT_NE(copy, 0u);
    EXPECT_TRUE(Bytes(copy) == local) << "the focus filter's copy differs from the local output";
    EXPECT_EQ(rig.camera.back_channel().remote().served().size(), mode) << "the host measured it";
  }
}

}  // namespace
