/*
 * Turns a focus site and the scene under it into the packed record that the pixel engine reads.
 * Encode finds the patch at the site, converts its defocus with Sigma, adds optional noise and
 * lets Quantise pick the class and p. No state is kept between calls, so a record depends on the
 * arguments and the setup alone.
 */
#include "rig/devices/camera/afe_site_encoding.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace rig::camera {

namespace {

constexpr double kScale[8] = {4, 4, 4, 8, 16, 32, 64, 64};
constexpr int32_t kLargest = 4095;
constexpr int32_t kValueC = 1024;
constexpr uint16_t kCountField = 1;
constexpr double kLumaTo12Bits = 16;

/// A fixed texture sample of unit variance at a site, the same every frame.
double TextureAt(uint32_t x, uint32_t y) {
  uint64_t h = (uint64_t{x} << 32 | y) * 0x9E37'79B9'7F4A'7C15;
  h ^= h >> 29;
  h *= 0xBF58'476D'1CE4'E5B9;
  h ^= h >> 32;
  const double uniform = static_cast<double>(h >> 11) / static_cast<double>(uint64_t{1} << 53);
  // Uniform between -sqrt(3) and sqrt(3), which has variance 1.
  return (2 * uniform - 1) * std::sqrt(3.0);
}

// Times 8 moves the value to bits 3-15 and leaves bits 0-2 free for the class: 1024 becomes
// 0x2000.
uint16_t Signed13(int32_t value) { return static_cast<uint16_t>(value * 8); }

}  // namespace

double PhaseSiteEncoder::Sigma(double defocus) const {
  const PhaseConversion& f = setup_.conversion;
  const double gain = f.f1 * f.f2 * f.f3;
  return (gain != 0 ? defocus / gain : 0) + f.f0;
}

// Classes 0 to 2 share a scale, so 1 and 2 are never chosen. A sigma of 20 gives 20480: 5120 at
// scale 4 is too large, 2560 at scale 8 fits, so the class is 3.
void PhaseSiteEncoder::Quantise(double sigma, uint16_t& klass, int32_t& p) {
  const double magnitude = std::fabs(sigma) * 1024;
  for (uint16_t k = 0; k < 8; ++k) {
    const double q = std::round(magnitude / kScale[k]);
    if (q <= kLargest || k == 7) {
      klass = k;
      p = static_cast<int32_t>(std::min<double>(q, kLargest));
      return;
    }
  }
}

PackedSiteRecord PhaseSiteEncoder::Encode(const PhaseSite& site, const scene::FocusScene& scene,
                                          double lens, uint32_t frame) const {
  const scene::FocusPatch* patch =
      scene.At((site.x + 0.5) / setup_.frameWidth, (site.y + 0.5) / setup_.frameHeight);
  PackedSiteRecord record{};
  record.classWord = Signed13(kValueC);
  record.countWord = kCountField;
  if (patch == nullptr) return record;

  const double luma = patch->meanLuma + patch->contrast * TextureAt(site.x, site.y);
  record.value = static_cast<uint16_t>(std::clamp(std::lround(luma * kLumaTo12Bits), 0L, 4095L));
  const bool vertical = site.phase >= 2;
  if (!(vertical ? patch->VariesDown() : patch->VariesAcross()) || patch->contrast <= 0) {
    return record;
  }
  double sigma = Sigma(patch->Defocus(lens));
  if (setup_.noise > 0) {
    // Seeding from the frame and the site makes the noise independent of the order in which sites
    // are encoded.
    std::mt19937_64 random(setup_.seed * 0x9E37'79B9'7F4A'7C15 ^ (uint64_t{frame} << 40) ^
                           (uint64_t{site.y} << 20) ^ site.x);
    sigma += std::normal_distribution<double>(0, setup_.noise / patch->contrast)(random);
  }
  uint16_t klass = 0;
  int32_t p = 0;
  Quantise(sigma, klass, p);
  // Noise may have flipped the sign, so it is taken from the final sigma.
  if (sigma < 0) p = -p;
  const auto magnitude = static_cast<uint16_t>(
      std::clamp(std::lround(patch->contrast * setup_.magnitudePerContrast), 0L, 4095L));
  record.phaseWord = Signed13(p);
  record.classWord = static_cast<uint16_t>(Signed13(kValueC) | klass);
  record.countWord = static_cast<uint16_t>(magnitude << 4 | kCountField);
  return record;
}

}  // namespace rig::camera
