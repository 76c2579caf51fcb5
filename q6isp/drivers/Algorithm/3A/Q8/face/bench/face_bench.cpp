// What one frame of a channel costs face exposure and flicker detection: the face-driven
// computation with four tracked faces and two bodies (the 256-key sort, the histogram re-binning,
// the tracker) and the global motion on the 24 x 32 grid; and the detector on a banded 32-row
// profile. The budget of each is 1 % of a 33.3 ms frame; nothing may allocate per frame.
#include <cmath>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CFlickerDetection.h"
#include "q6isp/drivers/Algorithm/3A/Q8/face/tests/face_test_services.h"

namespace {

/// Profiles of 100 Hz light (50 Hz mains) at two 120 Hz periods of exposure, one a frame.
std::vector<std::vector<uint32_t>> Profiles(int frames) {
  std::vector<std::vector<uint32_t>> profiles;
  const double line = 1120.0 / 42e6;
  const double e = 700'000.0 / 42e6;
  const double w = 2 * std::numbers::pi * 100;
  for (int n = 0; n < frames; ++n) {
    std::vector<uint32_t> groups(32);
    for (int g = 0; g < 32; ++g) {
      double sum = 0;
      for (int r = 34 * g; r < 34 * (g + 1); ++r) {
        const double t = (1250.0 * n + r) * line;
        sum += 153600.0 * (1 + 0.2 * (std::cos(w * (t - e)) - std::cos(w * t)) / (w * e));
      }
      groups[g] = static_cast<uint32_t>(sum / 34);
    }
    profiles.push_back(groups);
  }
  return profiles;
}

void FlickerDetectionFrame(benchmark::State& state) {
  CFlickerDetection detector("AntiFlicker", nullptr, kAntiFlicker60Hz, 7);
  detector.Config(42'000'000, 1120);
  const auto profiles = Profiles(64);
  size_t n = 0;
  const int allocations = face_test::gAllocations;
  for (auto _ : state) {
    const std::vector<uint32_t>& rows = profiles[n++ % profiles.size()];
    // The exposure cancels the hypothesis in use, as the engine keeps it: detection runs whole.
    const float exposure = detector.Mode() == kAntiFlicker60Hz ? 16'666.7f : 10'000.0f;
    benchmark::DoNotOptimize(detector.Process(rows.data(), 32, 1088, exposure, 0));
  }
  state.counters["allocations"] = face_test::gAllocations - allocations;
}
BENCHMARK(FlickerDetectionFrame);

void FaceExposureFrame(benchmark::State& state) {
  static uint32_t tiles[16][32];
  static uint32_t weights[16][32];
  static uint16_t coverage[16][16];
  static uint32_t histogram[256];
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      tiles[r][c] = 60 + 37 * ((r * 7 + c * 3) % 17);
      weights[r][c] = 16 + (r + c) % 5 * 20;
      coverage[r][c] = 256;
    }
  }
  for (int i = 0; i < 256; ++i) histogram[i] = 200 + 50 * (i % 9);
  _sROIInfoNode node{};
  node.faceCount = 4;
  for (uint32_t i = 0; i < 4; ++i) {
    node.faces[i].identifier = 10 + i;
    node.faces[i].face = {0.1f + 0.2f * i, 0.2f, 0.12f, 0.15f};
    node.faces[i].frontal = 1;
  }
  node.objectCount = 2;
  for (uint32_t i = 0; i < 2; ++i) {
    node.objects[i].identifier = 40 + i;
    node.objects[i].category = 1;
    node.objects[i].rect = {0.05f + 0.4f * i, 0.15f, 0.35f, 0.8f};
  }
  face_test::ServeNode(nullptr);
  std::vector<uint16_t> records(24 * 32 * 8);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = static_cast<uint16_t>((i * 2654435761u) >> 20);

  q6isp::sCAEFDExposureState faceState{};
  q6isp::sCAEFDExposureParameters parameters = q6isp::kFDExposureParametersDefault;
  q6isp::sFDAEExposureDebugParams debug{};
  q6isp::sNonFilterParameters nonFiltered{};
  q6isp::sBodyDebug body{};
  q6isp::sCAEFDDeepShadowOutput shadow{};
  bool reset = true;
  sFDAEFrame frame{.tileBrightness = tiles,
                   .tileWeights = weights,
                   .coverage = coverage,
                   .histogram = histogram,
                   .eit = 700'000,
                   .windowWidth = face_test::kWindowWidth,
                   .windowHeight = face_test::kWindowHeight,
                   .callerSceneTarget = 184,
                   .bdaeEnabled = 1,
                   .sceneLux = 400,
                   .channel = 0,
                   .scaleH = 65536,
                   .scaleV = 65536};
  const sFDAEStore store{&faceState, &parameters, &debug, &shadow, &nonFiltered, &body, &reset};
  sFDAEResult result{};
  const int allocations = face_test::gAllocations;
  for (auto _ : state) {
    _sROIInfoNode copy = node;  // the engine maps a fresh node every frame
    frame.node = &copy;
    computeExposureParameters(frame, store, result);
    float dx = 0;
    float dy = 0;
    bool valid = false;
    computeMotionParameters(records.data(), 8, &faceState, &dx, &dy, &valid);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(dx);
  }
  state.counters["allocations"] = face_test::gAllocations - allocations;
}
BENCHMARK(FaceExposureFrame);

}  // namespace
