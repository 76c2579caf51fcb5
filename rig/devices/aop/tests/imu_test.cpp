// The motion sensor model as its driver meets it over SPI: identity, a FIFO that fills at the
// selected rate from the world, an interrupt at the watermark, and frames that read back the
// world's truth in counts.
#include "rig/devices/aop/imu.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "rig/board/board.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

class ImuTest : public testing::Test {
 protected:
  std::vector<uint8_t> Read(uint8_t address, size_t count) {
    std::vector<uint8_t> out;
    imu.Select();
    imu.Exchange(address);
    for (size_t i = 0; i < count; ++i) out.push_back(imu.Exchange(0xFF));
    imu.Deselect();
    return out;
  }
  void Write(uint8_t address, uint8_t value) {
    imu.Select();
    imu.Exchange(address);
    imu.Exchange(value);
    imu.Deselect();
  }
  static int16_t I16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
  /// Watermark 4, 8 g, 2000 degrees per second, both sensors at 800 Hz.
  void Stream() {
    Write(spu::imu::reg::kAccelRange, 2);
    Write(spu::imu::reg::kFifoControl, 4 | 0x40);
    Write(spu::imu::reg::kRate, 0x20);
  }

  Board board;
  MotionWorld world;
  Imu imu{board, world};
};

TEST_F(ImuTest, TellsItsIdentityAndKeepsItsIdentityRegistersReadOnly) {
  EXPECT_EQ(Read(spu::imu::reg::kManufacturer, 3), (std::vector<uint8_t>{0xE4, 8, 0x21}));
  Write(spu::imu::reg::kDeviceId, 0x55);
  EXPECT_EQ(Read(spu::imu::reg::kDeviceId, 1)[0], 8);
  Write(0x19, 0x12);
  EXPECT_EQ(Read(0x19, 1)[0], 0x12);
}

TEST_F(ImuTest, InterruptsAtTheWatermarkAndEmptiesAsFramesAreRead) {
  Stream();
  EXPECT_EQ(imu.Interval(), 1250us);
  board.RunFor(4 * 1250us - 1us);
  EXPECT_FALSE(imu.interrupt().level());
  board.RunFor(2us);
  EXPECT_TRUE(imu.interrupt().level());
  const std::vector<uint8_t> frames = Read(spu::imu::reg::kFifoData, 5 * Imu::kFrameBytes);
  EXPECT_FALSE(imu.interrupt().level());
  EXPECT_EQ(frames[1], 0x07);  // Temperature, accelerometer, gyroscope; rate tag 0.
  EXPECT_EQ(frames[4 * Imu::kFrameBytes], 0x7F);  // The FIFO ran dry: an empty frame.
  EXPECT_EQ(frames[4 * Imu::kFrameBytes + 1], 0x7F);
  // Leaving bit 6 clear resets the FIFO.
  board.RunFor(10ms);
  Write(spu::imu::reg::kFifoControl, 4);
  EXPECT_FALSE(imu.interrupt().level());
  EXPECT_EQ(Read(spu::imu::reg::kFifoData, 2), (std::vector<uint8_t>{0x7F, 0x7F}));
}

TEST_F(ImuTest, FramesCarryTheWorldInCounts) {
  world.Turn({0, 0, 1}, 90, 45);
  imu.SetTemperature(27);
  Stream();
  double gyro_z = 0, accel_z = 0;
  constexpr int kFrames = 400;
  for (int frame = 0; frame < kFrames; ++frame) {
    board.RunFor(1250us);
    const std::vector<uint8_t> bytes = Read(spu::imu::reg::kFifoData, Imu::kFrameBytes);
    ASSERT_EQ(bytes[1], 0x07);
    EXPECT_EQ(I16(bytes, 6), 2 * 512);
    accel_z += I16(bytes, 12);
    gyro_z += I16(bytes, 18);
  }
  EXPECT_NEAR(accel_z / kFrames, 4096, 4096 * 0.0005);      // 1 g, within 0.5 mg.
  EXPECT_NEAR(gyro_z / kFrames, 45 * 65536.0 / 3997, 0.5);  // 45 degrees per second.
  // The accelerometer alone: no gyroscope in the frames, rate tag 3 at 100 Hz.
  Write(spu::imu::reg::kRate, 0x13);
  board.RunFor(15ms);
  EXPECT_EQ(Read(spu::imu::reg::kFifoData, 2)[1], 0x33);
}

}  // namespace
}  // namespace rig
