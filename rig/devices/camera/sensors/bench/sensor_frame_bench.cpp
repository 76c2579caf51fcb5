// What a raw 4224 x 3024 frame costs the rig, from the frame's end to its last sample in memory:
// the sensor model renders it through the frame feed into SIF 1's output buffer, a solid pattern,
// colour bars and a scene with gains. The budget is 15 ms a frame.
#include <benchmark/benchmark.h>

#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/sensors/base/frame_feed.h"
#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace {

using namespace std::chrono_literals;
namespace sensors = rig::camera::sensors;

constexpr uint64_t kBuffer = 0x4000'0000;
constexpr uint32_t kChannel = 0x90794;
constexpr uint32_t kWidth = 4224, kHeight = 3024;

/// Pattern mode 0 (the scene), 1 (solid) or 2 (bars).
void RawFrame(benchmark::State& state) {
  rig::Board board;
  rig::camera::IspBanks banks(board);
  rig::I2cBus bus;
  sensors::SensorModel chip(board, sensors::testing::kTestChip);
  bus.Attach(sensors::testing::kAddress, chip);
  sensors::testing::Master master(bus);
  sensors::FrameFeed feed(board, banks, chip, 1, nullptr);
  board.bus().AddRam("frames", kBuffer, uint64_t{kWidth} * kHeight * 2);
  rig::Storage& bank0 = banks.bank(0);
  bank0.Poke32(kChannel, 1);
  bank0.Poke32(kChannel + 4 * 4, 1u << 8 | 1u << 16);
  bank0.Poke32(kChannel + 4 * 5, static_cast<uint32_t>(kBuffer));
  bank0.Poke32(kChannel + 4 * 6, kWidth * 2);
  bank0.Poke32(kChannel + 4 * 8, kHeight << 16 | kWidth);
  sensors::testing::WriteTimingList(master);
  chip.SetScene({.red = 30, .green = 60, .blue = 20});
  master.WriteValue(0x0205, 128, 1);
  master.WriteValue(0x0602, 512, 2);
  master.WriteValue(0x0600, static_cast<uint32_t>(state.range(0)), 2);
  master.Write(0x0100, {1});
  board.RunFor(sensors::testing::kTestChip.start_delay);
  for (auto _ : state) board.RunFor(chip.period());
  state.SetItemsProcessed(static_cast<int64_t>(feed.delivered()));
  state.counters["frames"] = static_cast<double>(feed.delivered());
}
BENCHMARK(RawFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
