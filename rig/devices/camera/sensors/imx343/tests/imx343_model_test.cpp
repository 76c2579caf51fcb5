// The IMX343 chip model from the registers a configuration-8 list writes (table A: 2112 x 1512
// binned, 2216 clocks a line, 6028 lines, 801.6 MHz), against closed forms worked out here: the
// frame period, the latencies of exposure and gains, the grey card in its frames, and the
// synchronised start of a slave on its master's frames.
#include "rig/devices/camera/sensors/imx343/imx343_model.h"

#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace rig::camera::sensors {
namespace {

namespace reg = imx343::reg;
using namespace std::chrono_literals;

/// 6028 x 2216 / 801.6 MHz = 16,664,231.6 ns, to the nearest ns.
constexpr Duration kPeriod = 16'664'232ns;
/// One line, 2216 / 801.6 MHz: the latch line.
constexpr Duration kLine = 2'764ns;

struct Write {
  uint32_t reg, value, width;
};

/// What a mode list of configuration 8 sets of the timing block, and 1000 lines of exposure.
constexpr Write kConfiguration8[] = {
    {reg::kFrameLength, 6028, 3}, {reg::kLineLength, 2216, 2},
    {reg::kOutputWidth, 2112, 2}, {reg::kOutputHeight, 1512, 2},
    {reg::kReadoutXStart, 0, 2},  {reg::kReadoutXEnd, 4223, 2},
    {reg::kReadoutYStart, 0, 2},  {reg::kReadoutYEnd, 3023, 2},
    {reg::kBinningEnable, 1, 1},  {reg::kBinningType, 0x22, 1},
    {reg::kPllPreDivider, 2, 1},  {reg::kPllMultiplier, 334, 2},
    {reg::kPllPostDivider, 5, 1}, {reg::kCoarseIntegration, 1000, 3},
    {reg::kDigitalGain, 32, 1}};

class Imx343Model : public ::testing::Test {
 protected:
  Imx343Model() {
    bus.Attach(imx343::kAddress, chip);
    chip.SetPixelScene(&card);
  }

  void Configure(testing::Master& to) {
    for (const Write& w : kConfiguration8) to.WriteValue(w.reg, w.value, w.width);
  }
  /// Runs until `chip` has started `count` frames in this stream.
  void RunToFrame(const SensorModel& of, size_t count) {
    board.RunUntil([&] { return of.frames().size() >= count; }, 1s, "frames");
  }

  Board board;
  I2cBus bus;
  GreyCard card{board174::kGreyCard};
  Imx343 chip{board};
  testing::Master master{bus};
};

TEST_F(Imx343Model, Configuration8StreamsAtTableAsPeriodInItsGeometry) {
  Configure(master);
  ASSERT_TRUE(master.WriteValue(reg::kStreamControl, 1, 1));
  RunToFrame(chip, 4);
  const FrameGeometry& g = chip.geometry();
  EXPECT_EQ(std::tuple(g.width, g.height, g.line_length, g.pixel_clock),
            std::tuple(2112u, 1512u, 2216u, uint64_t{801'600'000}));
  EXPECT_EQ(std::tuple(g.binning.horizontal, g.binning.vertical), std::tuple(2u, 2u));
  EXPECT_EQ(chip.period(), kPeriod);
  for (size_t n = 1; n < chip.frames().size(); ++n) {
    EXPECT_EQ(chip.frames()[n].start - chip.frames()[n - 1].start, kPeriod) << n;
  }
}

TEST_F(Imx343Model, ExposureTakesEffectAFrameLaterThanTheGainsWrittenWithIt) {
  Configure(master);
  ASSERT_TRUE(master.WriteValue(reg::kStreamControl, 1, 1));
  RunToFrame(chip, 2);
  // Frame 1 has started; its latch line is one line later.
  ASSERT_LT(board.now() - chip.frames()[1].start, kLine);
  master.WriteValue(reg::kCoarseIntegration, 3616, 3);
  master.WriteValue(reg::kAnalogGain, 128, 1);
  master.WriteValue(reg::kDigitalGain, 64, 1);
  RunToFrame(chip, 4);
  const std::vector<FrameRecord>& f = chip.frames();
  EXPECT_EQ(std::tuple(f[1].exposure_lines, f[1].analogue_code, f[1].digital_gain),
            std::tuple(1000u, 128u, 0x200u));
  EXPECT_EQ(std::tuple(f[2].exposure_lines, f[2].analogue_code), std::tuple(3616u, 128u));
  // The same write after the latch line waits a frame longer.
  RunToFrame(chip, 5);
  board.RunFor(2 * kLine);
  master.WriteValue(reg::kCoarseIntegration, 2000, 3);
  master.WriteValue(reg::kAnalogGain, 64, 1);
  RunToFrame(chip, 7);
  EXPECT_EQ(std::tuple(f[4].exposure_lines, f[4].analogue_code), std::tuple(3616u, 128u));
  EXPECT_EQ(std::tuple(f[5].exposure_lines, f[5].analogue_code), std::tuple(3616u, 64u));
  EXPECT_EQ(f[6].exposure_lines, 2000u);
}

TEST_F(Imx343Model, ItsFramesShowTheGreyCardAtTheirLatchedExposure) {
  Configure(master);
  ASSERT_TRUE(master.WriteValue(reg::kStreamControl, 1, 1));
  RunToFrame(chip, 3);
  const FrameRecord& frame = chip.frames()[2];
  std::vector<uint16_t> samples(size_t{2112} * 1512);
  chip.Render(frame, samples, 2112);
  // 1000 lines of 2216 clocks, code 0, 1.0x, frame 2.
  const FrameExposure exposure{2, 2'216'000, 0, 0x100};
  for (const auto [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {2111u, 1511u}, {1000u, 777u}}) {
    EXPECT_EQ(samples[size_t{y} * 2112 + x], card.Sample(exposure, 2112, 1512, x, y)) << x << y;
    EXPECT_EQ(chip.Sample(frame, x, y), samples[size_t{y} * 2112 + x]);
  }
}

TEST_F(Imx343Model, ASlaveStartsEachFrameOnItsMastersUntilToldToStop) {
  I2cBus slave_bus;
  Imx343 slave{board};
  slave_bus.Attach(imx343::kAddress, slave);
  testing::Master slave_master{slave_bus};
  chip.Lead(slave);
  Configure(master);
  Configure(slave_master);
  ASSERT_TRUE(master.WriteValue(reg::kMultiSyncMode, imx343::kMultiSyncMaster, 1));
  ASSERT_TRUE(slave_master.WriteValue(reg::kMultiSyncMode, imx343::kMultiSyncSlave, 1));
  EXPECT_EQ(std::tuple(chip.SyncMode(), slave.SyncMode()), std::tuple(1u, 2u));
  // The slave's stream-on is not needed: the master's frames start it.
  ASSERT_TRUE(master.WriteValue(reg::kStreamControl, 1, 1));
  RunToFrame(slave, 5);
  ASSERT_EQ(slave.frames().size(), chip.frames().size());
  for (size_t n = 0; n < slave.frames().size(); ++n) {
    EXPECT_EQ(slave.frames()[n].start, chip.frames()[n].start) << n;
    EXPECT_EQ(slave.frames()[n].frame, n);
  }
  // Stopped, it no longer follows; alone again, it keeps its own clock.
  ASSERT_TRUE(slave_master.WriteValue(reg::kStreamControl, 0, 1));
  const size_t held = slave.frames().size();
  board.RunFor(3 * kPeriod);
  EXPECT_FALSE(slave.streaming());
  EXPECT_EQ(slave.frames().size(), held);
  ASSERT_TRUE(slave_master.WriteValue(reg::kMultiSyncMode, imx343::kMultiSyncAlone, 1));
  ASSERT_TRUE(slave_master.WriteValue(reg::kStreamControl, 1, 1));
  RunToFrame(slave, 3);
  EXPECT_NE(slave.frames()[2].start, chip.frames().back().start);
}

}  // namespace
}  // namespace rig::camera::sensors
