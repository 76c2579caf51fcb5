// The curve inputs are built once, at compile time; the transfer functions run in single
// precision except where the encoding asks for double.
#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"

#include <cmath>
#include <cstdint>

namespace q6isp::ltm {

namespace {

/// i/256 in millionths, rounded half to even as a six-decimal print of it rounds.
constexpr int64_t MillionthsOf(size_t i) {
  const int64_t quarters = static_cast<int64_t>(i) * 15625;  // i × 3906.25, in quarters.
  int64_t whole = quarters / 4;
  const int64_t rest = quarters % 4;
  if (rest > 2 || (rest == 2 && whole % 2 != 0)) ++whole;
  return whole;
}

constexpr std::array<float, ltm_grid::kGlobalPoints> MakeGlobalInputs() {
  std::array<float, ltm_grid::kGlobalPoints> inputs{};
  for (size_t i = 0; i < inputs.size(); ++i) {
    inputs[i] = static_cast<float>(static_cast<double>(MillionthsOf(i)) / 1e6);
  }
  return inputs;
}

constexpr std::array<float, ltm_grid::kLocalPoints> MakeLocalInputs() {
  std::array<float, ltm_grid::kLocalPoints> inputs{};
  for (size_t k = 0; k < inputs.size(); ++k) inputs[k] = static_cast<float>(k) / 64.0f;
  return inputs;
}

constexpr std::array<float, ltm_grid::kLocalBins> MakeUniform() {
  std::array<float, ltm_grid::kLocalBins> bins{};
  for (float& bin : bins) bin = 1.0f / 64.0f;
  return bins;
}

static_assert(MillionthsOf(1) == 3906 && MillionthsOf(2) == 7812 && MillionthsOf(255) == 996094 &&
              MillionthsOf(256) == 1000000);

}  // namespace

constinit const std::array<float, ltm_grid::kLocalPoints> localCurveInputs = MakeLocalInputs();
constinit const std::array<float, ltm_grid::kGlobalPoints> globalCurveInputs = MakeGlobalInputs();
constinit const std::array<float, ltm_grid::kLocalBins> uniformLocalHistogram = MakeUniform();

float Bt709Oetf(float x) {
  if (x < 0.018f) return 4.5f * x;
  return 1.099f * powf(x, 0.45f) - 0.099f;
}

float HlgOetf(float x) {
  if (x < 0.0833f) return static_cast<float>(std::sqrt(3.0 * static_cast<double>(x)));
  const float argument = 12.0f * x - 0.2847f;
  return static_cast<float>(0.1788327693939209 * std::log(static_cast<double>(argument)) +
                            0.5598999857902527);
}

float SrgbDecode(float x) {
  if (x < 0.04045f) return x * 0.07739938f;
  return powf(x * 0.9478673f + 0.0521327f, 2.4f);
}

}  // namespace q6isp::ltm
