// What the processing-window service's per-frame calls and the overlays cost natively: a
// per-frame ProcWindowSet, a lookup of a frame the ring holds, a mapping from the back end's output
// to the raw frame; and 16 labelled faces with their second rectangles, and a 76 x 56 saliency
// inset, drawn into a full-HD semi-planar frame.
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/roi_overlay.h"
#include "q6isp/service/ROIService/roi_records.h"
#include "vrn/core/CObject.h"

// Times the window service and the overlay drawing on fixtures prepared before the timed loop, so
// set-up cost stays out of the figures. Windows holds a service with fixed crops and sizes, and
// its Write stores them under a frame number; the two read benchmarks first write 40 frames to
// fill the ring. FullHd holds two planes and a canvas over them, which the drawing benchmarks
// paint again and again without clearing.
uint32_t ChipIDGet() { return 10; }

namespace {

// The crops nest and scale evenly on both axes: 40 + 4080 = 4120 stays within 4128 raw columns,
// 3840 to 2880 is a ratio of 4/3, and 2400 to 1200 is 2.
struct Windows {
  Windows() {
    crops[PW_CROP_SENSOR] = {40, 30, 4080, 3060};
    crops[PW_CROP_FRONT_END] = {10, 10, 4060, 3040};
    crops[PW_CROP_FSCL] = {20, 10, 3840, 2880};
    crops[PW_CROP_BES] = {60, 45, 2400, 1800};
    sizes[PW_SIZE_RAW] = {4128, 3096};
    sizes[PW_SIZE_FSCL] = {2880, 2160};
    sizes[PW_SIZE_BES] = {1200, 900};
    service.FsclEnableSet(0, true, false);
  }
  void Write(uint32_t frame) {
    service.ProcWindowSet(0, frame, crops, sizes, true, 0x7FFF, 0x1FFF, {}, {}, false, 0, false,
                          false);
  }
  // Must stay declared before service, which takes its address on construction and is destroyed
  // first.
  CObject root{"ROOT", nullptr};
  CProcWindowService service{"ProcWin", &root, 6, 32};
  sProcWindowRect crops[kProcWindowCropLast] = {};
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
};

void BM_ProcWindowSet(benchmark::State& state) {
  Windows w;
  // The number rises on each pass, so every timed call stores a new frame instead of repeating
  // one.
  uint32_t frame = 1;
  for (auto _ : state) w.Write(frame++);
}
BENCHMARK(BM_ProcWindowSet);

void BM_Lookup(benchmark::State& state) {
  Windows w;
  // Forty writes into a ring of 32 leave frames 9 to 40.
  for (uint32_t f = 1; f <= 40; ++f) w.Write(f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.service.ProcWindowOutputSizeGet(0, PW_SIZE_BES, 9));  // the oldest
  }
}
BENCHMARK(BM_Lookup);

void BM_MapAbsoluteRect(benchmark::State& state) {
  Windows w;
  for (uint32_t f = 1; f <= 40; ++f) w.Write(f);
  q6isp::wire::sBTRect out{};
  // Lies within the 1200 x 900 back-end output; the frame asked for, 20, is among the 9 to 40
  // still held.
  const q6isp::wire::sBTRect in{300, 150, 600, 450};
  for (auto _ : state) {
    (void)w.service.MapAbsoluteRect(0, PW_DOMAIN_BES, PW_DOMAIN_RAW, in, out, 20, false);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MapAbsoluteRect);

struct FullHd {
  static constexpr int32_t kWidth = 1920, kHeight = 1080;
  std::vector<uint8_t> luma = std::vector<uint8_t>(size_t{kWidth} * kHeight);
  std::vector<uint8_t> chroma = std::vector<uint8_t>(size_t{kWidth} * kHeight / 2);
  // Declared after the planes because it is built over their memory; resizing either vector would
  // leave it pointing at freed storage.
  roi_overlay::Canvas canvas =
      roi_overlay::CanvasOver(luma, chroma, kWidth, kHeight, static_cast<uint32_t>(kWidth));
};

void BM_SixteenLabelledFaces(benchmark::State& state) {
  FullHd frame;
  const roi_overlay::Yuv colour = roi_overlay::ColourOf(38);
  const int32_t scale = roi_overlay::LabelScale(FullHd::kHeight);
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) {
      // Keeps all 16 faces inside the frame, so none is skipped: x ends at 0.05 + 0.055 x 15 =
      // 0.875, with a right edge of 0.925, and y peaks at 0.38, with a bottom edge of 0.68.
      const float x = 0.05f + 0.055f * static_cast<float>(i),
                  y = 0.1f + 0.04f * static_cast<float>(i % 8);
      roi_overlay::DrawLabel(frame.canvas, colour, "F 12345", static_cast<int64_t>(y * 1080),
                             static_cast<int64_t>(x * 1920), scale);
      roi_overlay::OutlineRect(frame.canvas, colour, 0, 0, {x, y, 0.05f, 0.3f});
      roi_overlay::OutlineRect(frame.canvas, colour, 0, 0, {x + 0.01f, y + 0.01f, 0.04f, 0.28f});
    }
    benchmark::DoNotOptimize(frame.luma.data());
  }
}
BENCHMARK(BM_SixteenLabelledFaces)->Unit(benchmark::kMicrosecond);

void BM_SaliencyInset(benchmark::State& state) {
  FullHd frame;
  sROISaliencyNode node{};
  node.mapWidth = 80;
  node.mapHeight = 56;
  node.mapStride = 80;
  node.mapValid = 1;
  node.rectangleCount = 1;
  node.rectangleWords[0] = 0.2f, node.rectangleWords[1] = 0.2f;
  node.rectangleWords[2] = 0.3f, node.rectangleWords[3] = 0.3f;
  // The cast wraps at 256, so the map repeats a ramp of 0 to 255 and the colouring meets every
  // value.
  for (size_t i = 0; i < sizeof(node.map); ++i) node.map[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    roi_overlay::DrawSaliency(frame.canvas, node, 1 | (16u << 8), 0, 0, 0);
    benchmark::DoNotOptimize(frame.luma.data());
  }
}
BENCHMARK(BM_SaliencyInset)->Unit(benchmark::kMicrosecond);

}  // namespace
