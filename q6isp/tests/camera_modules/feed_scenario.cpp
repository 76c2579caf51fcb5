// Frames from a chip model through the image's front-end drivers on board 174: the front camera's
// MIPI port and SIF 3, the wide camera's LPDP link and SIF 0, each frame in a host buffer as the
// model rendered it; nothing while the link is down.
#include <cstring>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using namespace std::chrono_literals;
using rig::camera::sensors::RegisterPreset;
using rig::camera::sensors::SensorDescription;
using rig::camera::sensors::SensorModel;

/// A small chip: its registers where the common sensor map has them, 24 MHz / 1 x 66 / 2.
uint64_t PixelClock(const SensorModel& chip) {
  const uint32_t divider = chip.Value({0x0301, 1});
  return divider == 0 ? 0 : uint64_t{24'000'000} * chip.Value({0x0306, 2}) / divider;
}
constexpr RegisterPreset kIdentity[] = {{0x0000, 0x03}, {0x0001, 0x43}};
constexpr SensorDescription kChip{
    .name = "feed chip",
    .presets = kIdentity,
    .mode_select = {0x0100, 1},
    .timing = {.frame_length = {0x0340, 2},
               .line_length = {0x0342, 2},
               .x_output_size = {0x034C, 2},
               .y_output_size = {0x034E, 2},
               .pll_words = {{{0x0301, 1}, {0x0306, 2}}},
               .pixel_clock = PixelClock},
    .pattern = {.mode = {0x0600, 2},
                .red = {0x0602, 2},
                .green_red = {0x0604, 2},
                .blue = {0x0606, 2},
                .green_blue = {0x0608, 2}},
    .aux = {.base = 0x05E0},
    .latch_line = 10,
};

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kStride = kWidth * 2;  // a multiple of 64

class Feed : public modules_test::ModuleScenario {
 protected:
  /// The chip's list through the image, as a driver would write it, then stream.
  void Stream(unsigned bus) {
    const std::pair<uint32_t, uint32_t> list[] = {{0x0340, 500 >> 8},
                                                  {0x0341, 500 & 0xFF},
                                                  {0x0342, 4000 >> 8},
                                                  {0x0343, 4000 & 0xFF},
                                                  {0x034C, kWidth >> 8},
                                                  {0x034D, kWidth & 0xFF},
                                                  {0x034E, kHeight >> 8},
                                                  {0x034F, kHeight & 0xFF},
                                                  {0x0301, 2},
                                                  {0x0306, 0},
                                                  {0x0307, 66},
                                                  {0x0603, 100},
                                                  {0x0604, 1023 >> 8},
                                                  {0x0605, 1023 & 0xFF},
                                                  {0x0607, 7},
                                                  {0x0609, 200},
                                                  {0x0601, 1},
                                                  {0x0100, 1}};
    for (const auto& [reg, value] : list)
      ASSERT_EQ(Step("regwrite", bus, 0x10, reg << 8 | value), 0u);
  }
  uint16_t Sample(uint32_t column, uint32_t row) {
    uint16_t value;
    std::memcpy(&value, board.bus().Bytes(buffer_ + row * kStride + 2 * column, 2).data(), 2);
    return value;
  }
  void ExpectSolidFrame() {
    EXPECT_EQ(Sample(0, 0), 100);
    EXPECT_EQ(Sample(1, 0), 1023);
    EXPECT_EQ(Sample(0, 1), 200);
    EXPECT_EQ(Sample(kWidth - 1, kHeight - 1), 7);
  }

  uint32_t buffer_ = camera.memory().Allocate(kStride * kHeight);
  SensorModel chip{board, kChip};
};

TEST_F(Feed, TheFrontCamerasFramesReachSif3OverMipi) {
  rig::PlacedSensor placed(camera, chip, rig::Board174Channel2(camera));
  Boot();
  Step("gpioset", 1, 1);
  Step("gpioset", 3, 1);
  ASSERT_EQ(Step("sifout", 3, buffer_, kWidth | kHeight << 16), 0u);
  Stream(2);
  board.RunFor(30ms);
  EXPECT_TRUE(chip.streaming());
  EXPECT_EQ(placed.feed().delivered(), 0u) << "the port is not started";
  ASSERT_EQ(Step("mq8start", 3, 800'000'000), 0u);
  // 500 lines of 4000 clocks at 792 MHz: a frame every 2.525 ms.
  EXPECT_EQ(chip.period(), 2'525'253ns);
  const uint64_t dropped = placed.feed().dropped();
  board.RunFor(10ms);
  EXPECT_GE(placed.feed().delivered(), 3u);
  EXPECT_GE(dropped, 10u);
  ExpectSolidFrame();
}

TEST_F(Feed, TheWideCamerasFramesReachSif0OnceItsLinkIsTrained) {
  rig::PlacedSensor placed(camera, chip, rig::Board174Channel0(camera));
  placed.aux()->SetTrainingDelay(0);
  Boot();
  Step("gpioset", 0, 1);
  Step("gpioset", 2, 1);
  ASSERT_EQ(Step("sifout", 0, buffer_, kWidth | kHeight << 16), 0u);
  ASSERT_EQ(Step("lpdpup", 0), 0u);
  Stream(0);
  board.RunFor(10ms);
  EXPECT_EQ(placed.feed().delivered(), 0u) << "the sensor has not started its link";
  Step("regwrite", 0, 0x10, 0x0500 << 8 | 1);
  Step("regwrite", 0, 0x10, 0x0510 << 8 | 1);
  EXPECT_TRUE(placed.LinkUp());
  board.RunFor(10ms);
  EXPECT_GE(placed.feed().delivered(), 3u);
  ExpectSolidFrame();
}

}  // namespace
