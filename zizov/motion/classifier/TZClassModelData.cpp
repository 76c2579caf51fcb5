// SYNTHETIC STAND-IN class model: no recorded traces were available to fit one. Each class scores
// a projection of the first eight features with a unit Gaussian about a made-up centre, under a
// flat prior. It carries the nine class codes, so every path of the classifier runs, but it does
// not recognise anyone's activity; replace this file with fitted data, no code changes needed.
#include "zizov/motion/classifier/TZClassModel.h"

namespace tz {
namespace {

constexpr std::array<std::array<float, kFeatureCount>, kProjected> Projection() {
  std::array<std::array<float, kFeatureCount>, kProjected> p{};
  for (size_t r = 0; r < kProjected; ++r) p[r][r] = 1;
  return p;
}

constexpr TZClassGaussian Gaussian(float centre) {
  TZClassGaussian g{};
  for (size_t i = 0; i < kProjected; ++i) {
    g.mean[i] = centre;
    g.inverse_covariance[i][i] = 1;
  }
  g.weight = 1;
  return g;
}

constexpr TZClassModelData kStandIn{
    .codes = {0x20080, 0x30000, 0x50080, 0x71000, 0x81000, 0x40, 0x10, 0x20, 0xC},
    .projection = Projection(),
    .classes = {Gaussian(8), Gaussian(16), Gaussian(24), Gaussian(32), Gaussian(40), Gaussian(48),
                Gaussian(56), Gaussian(64), Gaussian(0)},
    .default_prior = {1.f / 9, 1.f / 9, 1.f / 9, 1.f / 9, 1.f / 9, 1.f / 9, 1.f / 9, 1.f / 9,
                      1.f / 9},
    .transition = nullptr,
};

}  // namespace

const TZClassModelData& ShippedClassModel() { return kStandIn; }

}  // namespace tz
