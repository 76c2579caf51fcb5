// What the offline vision blocks' arithmetic costs the rig: the detection canvas (608 x 448 from a
// level of the same size), the key points of a 480 x 260 picture and the matches of 475 points,
// the NCC filter's most. A frame of the AI camera at 30 a second leaves the rig 0.67 ms for all of
// its models when a scenario is to run 50 times faster than real time.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/wire/cv_pipe_conversion.h"
#include "rig/devices/camera/cv_pipe_model.h"
#include "rig/devices/camera/key_point_model.h"
#include "rig/devices/camera/ncc_model.h"

namespace {

using rig::camera::Picture;

struct Plane {
  Plane(uint32_t width, uint32_t height, unsigned bytes)
      : memory(size_t{width} * height * bytes),
        picture(memory, width * bytes, width, height, bytes) {
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = std::byte(i * 2654435761u >> 24);
  }
  std::vector<std::byte> memory;
  Picture picture;
};

void DetectionCanvas(benchmark::State& state) {
  Plane luma(608, 448, 1), chroma(608, 224, 1), canvas(4 * 608, 448, 1);
  rig::camera::CvPipeSettings s{};
  s.converts = true;
  s.sourceWidth = 608;
  s.sourceHeight = 448;
  s.luma = {4, 4, 16'384, 16'384};
  s.chroma = {2, 2, 8192, 8192};
  std::memcpy(s.coefficients.data(), q6isp::wire::cv_pipe_conversion::kBt601FullRange,
              sizeof(s.coefficients));
  s.outputWidth = 608;
  s.outputHeight = 448;
  for (auto _ : state) {
    rig::camera::CvPipeConvert(s, luma.picture, chroma.picture, 1, canvas.picture);
    benchmark::DoNotOptimize(canvas.memory.data());
  }
}
BENCHMARK(DetectionCanvas)->Unit(benchmark::kMillisecond);

void KeyPoints(benchmark::State& state) {
  Plane image(480, 260, 2);
  rig::camera::KeyPointSettings s{};
  s.width = 480;
  s.height = 260;
  s.tiles = {20, 20, 88, 44};
  s.thresholds.fill(10'000);
  s.cells = {20, 20, 40, 40};
  s.cellsAcross = 11;
  s.cellsDown = 5;
  for (auto _ : state) benchmark::DoNotOptimize(rig::camera::DetectKeyPoints(s, image.picture));
}
BENCHMARK(KeyPoints)->Unit(benchmark::kMillisecond);

void Matches(benchmark::State& state) {
  Plane first(1280, 800, 2), second(1280, 800, 2);
  rig::camera::NccLists lists;
  using L = rig::camera::NccLists;
  lists.Written(L::kWindowHeader, 1 | 36 << 1 | 36 << 12);
  lists.Written(L::kTemplateHeader, 1 | 16 << 1 | 16 << 12);
  for (uint32_t k = 0; k < 475; ++k) {
    const uint32_t x = 20 + 40 * (k % 30), y = 20 + 40 * (k / 30);
    lists.Written(L::kWindowPort, (x - 18) | (y - 18) << 13);
    lists.Written(L::kTemplatePort, (x - 8) | (y - 8) << 13);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig::camera::MatchTemplates(lists, second.picture, first.picture));
  }
}
BENCHMARK(Matches)->Unit(benchmark::kMillisecond);

}  // namespace
