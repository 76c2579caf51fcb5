// What the graph's buffer planning costs and how much shared memory its graph-wide buffers take at
// the largest input (4224 x 3176): the MBNR side-by-side buffers by the board's synthetic rule
// for algorithm control's answer, the pyramid of 8-bit planes (format 20) with its UV and scale-0
// planes, and the colour back-end tiles of 4:2:0 output. None of this runs per frame: the
// controller plans while it configures a channel.
#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/buffer_planning.h"

namespace {

/// Bytes of a buffer's planes, each rounded up to its 64-byte cache lines.
template <size_t N>
double Bytes(const std::array<vrn::PlaneFormat, N>& planes, size_t count = N) {
  double total = 0;
  for (size_t i = 0; i < count; ++i) total += static_cast<double>((planes[i].size + 63) / 64 * 64);
  return total;
}

constexpr uint32_t kWidth = 4224, kLines = 3176;
constexpr double kMB = 1e6;

sMsMbnrM$ConfigInfo Levels(uint32_t w, uint32_t h, uint32_t levels) {
  sMsMbnrM$ConfigInfo info{};
  info.levels = static_cast<uint8_t>(levels);
  for (uint32_t k = 0; k < 6; ++k) {
    const uint32_t shift = k < levels ? k : levels;
    info.lines[k] = static_cast<uint16_t>((h + (1u << shift) - 1) >> shift);
    info.bytes[k] = (w + (1u << shift) - 1) >> shift;
  }
  return info;
}

void MBNRPlanning(benchmark::State& state) {
  const auto five = Levels(kWidth, kLines, 5), two = Levels(kWidth, kLines, 2);
  imageflow_q8::MBNRPlan plan{};
  for (auto _ : state) {
    plan = imageflow_q8::PlanMBNR(five, two);
    benchmark::DoNotOptimize(plan);
  }
  const double low = Bytes(plan.low);
  const double high = Bytes(plan.high);
  state.counters["MB_all"] = 4 * (low + high) / kMB;
}
BENCHMARK(MBNRPlanning);

void PyramidPlanning(benchmark::State& state) {
  imageflow_q8::PyramidPlan plan{};
  for (auto _ : state) {
    plan = imageflow_q8::PlanPyramid(0, 0, 4, 20, true);
    benchmark::DoNotOptimize(plan);
  }
  const double y = Bytes(plan.y, plan.levels);
  const double uv = Bytes(plan.uv, plan.levels);
  const double scale0 = Bytes(std::array{plan.scale0});
  state.counters["MB_all"] = (5 * (y + uv) + 4 * scale0) / kMB;
}
BENCHMARK(PyramidPlanning);

void TilePlanning(benchmark::State& state) {
  imageflow_q8::ClrBeTilePlan plan{};
  uint32_t cache = 0;
  for (auto _ : state) {
    plan = imageflow_q8::PlanClrBeTiles(kWidth, kLines, 0, 8, kLines);
    cache = CImageFlowQ8::ComputeClrBeTileM$Size(plan.lineBytes, kLines, 0, 1.0);
    benchmark::DoNotOptimize(plan);
    benchmark::DoNotOptimize(cache);
  }
  const double one = Bytes(plan.planes);
  state.counters["MB_all"] = 2 * one / kMB;
  state.counters["cache_bytes"] = cache;
}
BENCHMARK(TilePlanning);

}  // namespace
